#pragma once

class QListWidget;

#include <vector>

// The selected entries of a list box, as a list box tells them.

// The row of the selected entry, or -1 when none is selected (the first one, top to bottom,
// when several are).
int SelectedRow(const QListWidget &list);
// The rows of every selected entry, top to bottom.
std::vector<int> SelectedRows(const QListWidget &list);

// Selects the entry at `row`, or none for a row outside the list, as the program's own doing: the
// list does not report it as a change of selection.
void SelectRow(QListWidget &list, int row);
