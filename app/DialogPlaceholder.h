#pragma once

#include <QString>

// Stands in for a settings dialog that this version does not have yet: a modal window with the
// dialog's caption, a short note and OK and Cancel.
void ShowDialogPlaceholder(const QString &caption);
