#include "res/ListSelection.h"

#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

int SelectedRow(const QListWidget &list)
{
    const std::vector<int> rows = SelectedRows(list);
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> SelectedRows(const QListWidget &list)
{
    std::vector<int> rows;
    for (const QListWidgetItem *item : list.selectedItems())
        rows.push_back(list.row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SelectRow(QListWidget &list, int row)
{
    const QSignalBlocker quiet(list);
    const QSignalBlocker quietSelection(list.selectionModel());
    if (row < 0 || row >= list.count()) {
        list.clearSelection();
        list.setCurrentRow(-1);
        return;
    }
    list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}
