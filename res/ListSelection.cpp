#include "res/ListSelection.h"

#include <QListWidget>
#include <QSignalBlocker>

int SelectedRow(const QListWidget &list)
{
    const QList<QListWidgetItem *> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.row(selected.first());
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
