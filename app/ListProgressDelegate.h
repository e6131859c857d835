#pragma once

#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>

#include <optional>

// Draws the download list's progress cell as a progress bar: its value is the cell's
// ListTableModel::kPercentRole data, its text the cell's text ("45%"). A cell without a value
// (-1) is drawn as an empty cell.
class ListProgressDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The bar drawn for the cell at `index` within `option`'s rectangle; none for a cell without
    // a value.
    static std::optional<QStyleOptionProgressBar> Bar(
        const QStyleOptionViewItem &option, const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
};
