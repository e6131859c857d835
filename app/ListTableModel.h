#pragma once

#include "schedule/ListRows.h"

#include <QAbstractTableModel>

#include <vector>

// The download list's table over the rows ListRows makes: one row per entry, the columns in the
// string table's order. The first cell of a row carries the whole row as a sentence (its
// accessible text and its tooltip); the progress cell carries its bar's value; every cell of a
// finished row is greyed. Texts from outside (names, hosts) are shown as plain text.
// User-interface thread.
class ListTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { kName, kHost, kStart, kProgress, kSpeed, kTimeLeft, kState, kColumnCount };
    // The progress bar's value, 0-100, or -1 for no bar (an int).
    static constexpr int kPercentRole = Qt::UserRole + 1;
    // The entry's id (a qulonglong).
    static constexpr int kEntryIdRole = Qt::UserRole + 2;

    explicit ListTableModel(QObject *parent = nullptr);

    // Takes `rows` as the table's, telling the views of each row added, removed or changed.
    void SetRows(const std::vector<ListRow> &rows);
    // The row of the entry with `id`, or -1.
    int RowOf(std::uint64_t id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<ListRow> m_rows;
};
