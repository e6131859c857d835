#pragma once

class QListWidget;

// The one selected entry of a single-selection list box, as a list box tells it.

// The row of the selected entry, or -1 when none is selected.
int SelectedRow(const QListWidget &list);

// Selects the entry at `row`, or none for a row outside the list, as the program's own doing: the
// list does not report it as a change of selection.
void SelectRow(QListWidget &list, int row);
