#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

const ControlTemplate kControls[] = {
    {kIdcWatchClipboard, ControlKind::CheckBox, "&Add copied download links to the Clipboard", 7, 7,
        246, 10, kTabStop},
    {kNoControlId, ControlKind::Label, "File name &extensions of download links:", 7, 24, 246, 8},
    {kIdcLinkExtensions, ControlKind::EditBox, "", 7, 35, 246, 14,
        kBorder | kAutoHScroll | kTabStop},
    {kNoControlId, ControlKind::Label, "Separate them by spaces, such as: zip iso deb mp4", 7, 53,
        246, 8},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 147, 68, 50, 14, kTabStop},
    {kIdCancel, ControlKind::PushButton, "Cancel", 203, 68, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogCopiedLinks {
    kIddCopiedLinks,
    "Copied Links",
    0,
    0,
    260,
    89,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kControls,
};
