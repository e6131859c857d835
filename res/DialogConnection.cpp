#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

constexpr unsigned kEntry = kBorder | kAutoHScroll | kTabStop;

const ControlTemplate kControls[] = {
    {kIdcDirectConnection, ControlKind::CheckBox,
        "Check here if you use a direct Internet connection", 7, 7, 174, 10, kTabStop},
    {kNoControlId, ControlKind::GroupFrame, "", 7, 25, 211, 143},
    {kNoControlId, ControlKind::Label, "Otherwise, if you do NOT have a direct Internet connection",
        13, 35, 191, 8},
    {kNoControlId, ControlKind::Label, "please specify dial-up parameters below.", 13, 47, 132, 8},
    // Unsorted: a name's place in the list is its place in the phone book's enumeration.
    {kIdcEntries, ControlKind::ListBox, "", 51, 66, 131, 47,
        kNotify | kVScroll | kBorder | kTabStop, 0, "Dial-up connection"},
    {kNoControlId, ControlKind::Label, "User Name:", 51, 125, 38, 8},
    {kIdcUserName, ControlKind::EditBox, "", 97, 122, 86, 14, kEntry},
    {kNoControlId, ControlKind::Label, "Password:", 51, 144, 34, 8},
    {kIdcPassword, ControlKind::EditBox, "", 97, 141, 86, 14, kEntry | kPassword},
    // For a server that takes no passive mode: FTP connects back to this machine only.
    {kIdcActiveFtp, ControlKind::CheckBox, "Use active FTP (PORT)", 7, 176, 174, 10, kTabStop},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 63, 196, 50, 14, kTabStop},
    {kIdCancel, ControlKind::PushButton, "Cancel", 137, 196, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogConnection {
    kIddConnection,
    "Please choose a default Internet connection",
    0,
    0,
    239,
    228,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kControls,
};
