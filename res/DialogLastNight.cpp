#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

const ControlTemplate kControls[] = {
    {kIdcLastNightText, ControlKind::EditBox, "", 0, 0, 300, 126,
        kMultiline | kReadOnly | kBorder | kVScroll | kHScroll | kAutoVScroll | kAutoHScroll
            | kTabStop,
        0, "Last Night"},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 125, 130, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogLastNight {
    kIddLastNight,
    "Dawnfetch \u2013 Last Night",
    0,
    0,
    300,
    148,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kThickFrame
        | DialogStyle::kMinimizeBox | DialogStyle::kMaximizeBox,
    kControls,
};
