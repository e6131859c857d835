#pragma once

#include "res/DialogControls.h"
#include "res/DialogTemplate.h"
#include "res/DialogUnits.h"

#include <QFont>

class QWidget;

// The font a template asks for: its face where the system has it, otherwise the desktop's own
// font, at the template's point size.
QFont DialogFont(const DialogTemplate &dialog);

// The dialog units of that font.
DialogUnits DialogUnitsOf(const DialogTemplate &dialog);

// Makes the controls of `dialog` as children of `host`, each at its place in pixels of the
// template's font, and sizes `host` to the template (a child form keeps that size; a window of
// its own gets its caption, frame and position). A control whose text needs more room than the
// template gives it in that font grows to the right and downwards by what it needs, where no
// other control, frame line or window edge stands in the way. Controls are made in template order,
// which is also the order of the Tab key. Every control can be reached from the keyboard and has a
// name for screen readers: an edit box, list box or value label takes the text of the label in
// front of it, which also becomes that label's buddy. In a host that is no dialog, Enter in a
// one-line edit box presses the default button, as it does in a dialog.
DialogControls BuildDialog(const DialogTemplate &dialog, QWidget &host);

// The same for the template with the number `id`, which must exist.
DialogControls BuildDialog(int id, QWidget &host);
