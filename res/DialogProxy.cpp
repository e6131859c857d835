#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

constexpr unsigned kEntry = kBorder | kAutoHScroll | kTabStop;

// The address and port boxes have names of their own: the labels in front of them ("HTTP:",
// ":") do not say which box is which.
const ControlTemplate kControls[] = {
    {kIdcUseProxy, ControlKind::CheckBox, "Check here if you have a proxy server", 19, 13, 135, 10,
        kTabStop},
    {kNoControlId, ControlKind::GroupFrame, "", 7, 26, 221, 117},
    {kNoControlId, ControlKind::Label, "Type", 20, 34, 17, 8},
    {kNoControlId, ControlKind::Label, "Address of proxy", 66, 34, 53, 8},
    {kNoControlId, ControlKind::Label, "Port", 192, 34, 14, 8},
    {kNoControlId, ControlKind::Label, "HTTP:", 20, 55, 22, 8},
    {kIdcHttpProxy, ControlKind::EditBox, "", 66, 52, 113, 14, kEntry, 0, "HTTP proxy address"},
    {kNoControlId, ControlKind::Label, ":", 184, 55, 8, 8},
    {kIdcHttpProxyPort, ControlKind::EditBox, "", 192, 52, 25, 14, kEntry, 0, "HTTP proxy port"},
    {kNoControlId, ControlKind::Label, "FTP:", 20, 74, 16, 8},
    {kIdcFtpProxy, ControlKind::EditBox, "", 66, 71, 113, 14, kEntry, 0, "FTP proxy address"},
    {kNoControlId, ControlKind::Label, ":", 184, 74, 8, 8},
    {kIdcFtpProxyPort, ControlKind::EditBox, "", 192, 71, 25, 14, kEntry, 0, "FTP proxy port"},
    {kNoControlId, ControlKind::Label, "Login", 20, 92, 40, 8},
    {kNoControlId, ControlKind::Label, "User name", 66, 92, 60, 8},
    {kNoControlId, ControlKind::Label, "Password", 145, 92, 60, 8},
    {kNoControlId, ControlKind::Label, "HTTP:", 20, 107, 22, 8},
    {kIdcHttpProxyUser, ControlKind::EditBox, "", 66, 104, 73, 14, kEntry, 0,
        "HTTP proxy user name"},
    {kIdcHttpProxyPassword, ControlKind::EditBox, "", 145, 104, 72, 14, kEntry | kPassword, 0,
        "HTTP proxy password"},
    {kNoControlId, ControlKind::Label, "FTP:", 20, 125, 16, 8},
    {kIdcFtpProxyUser, ControlKind::EditBox, "", 66, 122, 73, 14, kEntry, 0, "FTP proxy user name"},
    {kIdcFtpProxyPassword, ControlKind::EditBox, "", 145, 122, 72, 14, kEntry | kPassword, 0,
        "FTP proxy password"},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 122, 150, 50, 14, kTabStop},
    {kIdCancel, ControlKind::PushButton, "Cancel", 178, 150, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogProxy {
    kIddProxy,
    "Proxy Configuration",
    0,
    0,
    236,
    171,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kControls,
};
