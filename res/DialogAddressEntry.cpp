#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

const ControlTemplate kControls[] = {
    {kIdcUrlEdit, ControlKind::EditBox, "", 7, 15, 329, 14, kBorder | kTabStop | kAutoHScroll, 0,
        "URL"},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 104, 34, 50, 14, kTabStop},
    {kIdCancel, ControlKind::PushButton, "Cancel", 196, 34, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogAddressEntry {
    kIddAddressEntry,
    "Enter URL here",
    0,
    0,
    350,
    55,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kControls,
};
