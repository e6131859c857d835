#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

constexpr unsigned kEntry = kBorder | kAutoHScroll | kTabStop;

// Each box follows the label that names it. The message line shows what was wrong with the
// boxes, as plain text.
const ControlTemplate kControls[] = {
    {kNoControlId, ControlKind::Label, "S&ites:", 7, 7, 140, 8},
    {kIdcLoginSites, ControlKind::ListBox, "", 7, 18, 140, 114, kBorder | kVScroll | kTabStop},
    {kNoControlId, ControlKind::Label, "Si&te, such as https://example.org:", 154, 7, 179, 8},
    {kIdcLoginSite, ControlKind::EditBox, "", 154, 18, 179, 14, kEntry},
    {kNoControlId, ControlKind::Label, "&User name:", 154, 36, 179, 8},
    {kIdcLoginUser, ControlKind::EditBox, "", 154, 47, 179, 14, kEntry},
    {kNoControlId, ControlKind::Label, "&Password:", 154, 65, 179, 8},
    {kIdcLoginPassword, ControlKind::EditBox, "", 154, 76, 179, 14, kEntry | kPassword},
    {kIdcLoginAllowHttp, ControlKind::CheckBox, "Allow over &http", 154, 95, 179, 10, kTabStop},
    {kIdcLoginAllowFtp, ControlKind::CheckBox, "Allow over an unencrypted &connection", 154, 108,
        179, 10, kTabStop},
    {kIdcLoginSave, ControlKind::PushButton, "&Save Site", 154, 120, 60, 14, kTabStop},
    {kIdcLoginRemove, ControlKind::PushButton, "&Remove", 220, 120, 60, 14, kTabStop},
    {kIdcLoginMessage, ControlKind::Label, "", 7, 138, 326, 8, 0, 0, "Message"},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 227, 152, 50, 14, kTabStop},
    {kIdCancel, ControlKind::PushButton, "Cancel", 283, 152, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogLogins {
    kIddLogins,
    "Logins",
    0,
    0,
    340,
    173,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kControls,
};
