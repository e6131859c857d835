#include "app/ListProgressDelegate.h"

#include "app/ListTableModel.h"

#include <QApplication>
#include <QStyle>

std::optional<QStyleOptionProgressBar> ListProgressDelegate::Bar(
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QVariant value = index.data(ListTableModel::kPercentRole);
    if (!value.isValid() || value.toInt() < 0)
        return std::nullopt;
    QStyleOptionProgressBar bar;
    // The bar keeps its own colours in a selected row, so that its text stays readable.
    bar.state = (option.state & ~QStyle::State_Selected) | QStyle::State_Horizontal;
    bar.direction = option.direction;
    bar.rect = option.rect.adjusted(1, 1, -1, -1);
    bar.fontMetrics = option.fontMetrics;
    bar.palette = option.palette;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = std::min(value.toInt(), 100);
    bar.text = index.data(Qt::DisplayRole).toString();
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    return bar;
}

void ListProgressDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    const std::optional<QStyleOptionProgressBar> bar = Bar(cell, index);
    if (!bar) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        return;
    }
    // The row's background and selection, then the bar over them.
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    style->drawControl(QStyle::CE_ProgressBar, &*bar, painter, cell.widget);
}
