#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

const ControlTemplate kControls[] = {
    {kNoControlId, ControlKind::Icon, "", 7, 7, 21, 20, kNone, kIdrMainFrame, "Dawnfetch"},
    {kNoControlId, ControlKind::Label, "Dawnfetch 2.5", 40, 10, 119, 8, kNoPrefix},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 178, 7, 32, 14, kGroup | kTabStop},
};

} // namespace

const DialogTemplate kDialogAboutBox {
    kIddAboutBox,
    "About Dawnfetch",
    0,
    0,
    217,
    82,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kControls,
};
