#pragma once

class QString;
class QWidget;

// Under X11: asks the window manager to activate `window` with the time of the user's action
// that the startup id of a later start carries ("..._TIME<n>"), so that its focus-stealing
// prevention lets the window have the focus, and ends that start's startup notification (the
// launcher's busy pointer), since the start itself shows no window. Elsewhere, or without an
// id, it does nothing. User-interface thread.
void ActivateForStart(QWidget &window, const QString &startupId);
