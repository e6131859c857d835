#include "app/ReportTimeDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// The widest time of the 12-hour clock.
const char *const kWidestTime = "12:00 PM";
// Room between the time and its line, in average character widths.
constexpr int kGapCharacters = 2;

} // namespace

int ReportTimeDelegate::ColumnWidth(const QStyleOptionViewItem &option)
{
    const QFontMetrics &metrics = option.fontMetrics;
    return metrics.horizontalAdvance(QString::fromLatin1(kWidestTime))
        + kGapCharacters * metrics.averageCharWidth();
}

void ReportTimeDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem line = option;
    initStyleOption(&line, index);
    const int column = ColumnWidth(line);
    // The row's background and selection span both columns; the line's text starts after the
    // time's column.
    const QStyle *style = line.widget ? line.widget->style() : QApplication::style();
    QStyleOptionViewItem background = line;
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, line.widget);

    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &line, line.widget);
    const QPalette::ColorGroup group =
        (line.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
    const QPalette::ColorRole role =
        (line.state & QStyle::State_Selected) != 0 ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setPen(line.palette.color(group, role));
    painter->setFont(line.font);
    const QString time = index.data(kTimeRole).toString();
    const QRect timeArea(textArea.left(), textArea.top(), column, textArea.height());
    painter->drawText(timeArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, time);
    const QRect lineArea = textArea.adjusted(column, 0, 0, 0);
    painter->drawText(lineArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.text);
    painter->restore();
}

QSize ReportTimeDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += ColumnWidth(option);
    return size;
}
