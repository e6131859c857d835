#pragma once

#include <QStyledItemDelegate>

// Draws a progress report line with its time in a column of its own on the left: the time is
// the item's `kTimeRole` data, the line itself its text, which stays as the line was added.
class ReportTimeDelegate final : public QStyledItemDelegate
{
public:
    // The item data role that holds a line's time ("1:05 AM").
    static constexpr int kTimeRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The width of the time column, room for the widest time and a gap, in `option`'s font.
    static int ColumnWidth(const QStyleOptionViewItem &option);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
