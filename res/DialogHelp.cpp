#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

const ControlTemplate kControls[] = {
    {kIdcHelpText, ControlKind::EditBox, "", 0, 0, 358, 84,
        kMultiline | kReadOnly | kBorder | kVScroll | kHScroll | kAutoVScroll | kAutoHScroll
            | kTabStop,
        0, "How to use Dawnfetch"},
    {kIdOk, ControlKind::PushButton, "OK", 153, 84, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogHelp {
    kIddHelp,
    "Dawnfetch \u2013 Help",
    0,
    160,
    358,
    98,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kThickFrame
        | DialogStyle::kMinimizeBox | DialogStyle::kMaximizeBox | DialogStyle::kVisible
        | DialogStyle::kClientEdge,
    kControls,
};
