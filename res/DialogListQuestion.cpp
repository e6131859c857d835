#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

// A question the list asks without a box of its own: a bar across the download list window,
// above its table, that waits for an answer and takes no keystroke meant for another control.
const ControlTemplate kControls[] = {
    {kIdcListQuestion, ControlKind::Label, "", 7, 5, 360, 16, kNone, 0, "End of the list"},
    {kIdcListSave, ControlKind::PushButton, "Sa&ve", 380, 5, 70, 14, kTabStop},
    {kIdcListDontSave, ControlKind::PushButton, "Don't Save", 454, 5, 70, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogListQuestion {
    kIddListQuestion,
    "",
    0,
    0,
    531,
    24,
    "MS Sans Serif",
    8,
    DialogStyle::kChild,
    kControls,
};
