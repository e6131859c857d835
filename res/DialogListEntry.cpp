#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

constexpr unsigned kEntry = kBorder | kAutoHScroll | kTabStop;

// The form's boxes, in the form's order and with its numbers, and the list's own start "after
// the one before".
const ControlTemplate kControls[] = {
    {kNoControlId, ControlKind::Label, "Download &Address:", 7, 9, 62, 8},
    {kIdcAddress, ControlKind::EditBox, "", 75, 7, 230, 13, kEntry},
    {kNoControlId, ControlKind::Label, "Start download:", 7, 30, 58, 8},
    {kIdcNow, ControlKind::CheckBox, " &Now", 75, 29, 32, 10, kTabStop},
    {kNoControlId, ControlKind::Label, "OR       Later at:", 115, 30, 52, 8},
    {kIdcHour, ControlKind::EditBox, "", 171, 28, 15, 13, kEntry, 0, "Later at, hour"},
    {kIdcMinute, ControlKind::EditBox, "", 190, 28, 15, 13, kEntry, 0, "Later at, minute"},
    {kIdcAm, ControlKind::RadioButton, "AM", 211, 26, 27, 10, kGroup | kTabStop},
    {kIdcPm, ControlKind::RadioButton, "PM", 211, 36, 27, 10},
    {kIdcAfterPrevious, ControlKind::CheckBox, " After the one &before", 75, 46, 100, 10, kTabStop},
    {kNoControlId, ControlKind::Label, "Number of &retries:", 7, 65, 62, 8},
    {kIdcRetries, ControlKind::EditBox, "", 75, 63, 28, 13, kEntry},
    {kNoControlId, ControlKind::Label, "C&hecksum:", 7, 86, 62, 8},
    {kIdcChecksum, ControlKind::EditBox, "", 75, 84, 230, 13, kEntry},
    {kIdcFindChecksum, ControlKind::CheckBox, "Look for a checksum &file", 75, 102, 120, 10,
        kTabStop},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 196, 118, 50, 14, kTabStop},
    {kIdCancel, ControlKind::PushButton, "Cancel", 255, 118, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogListEntry {
    kIddListEntry,
    "Download List Entry",
    0,
    0,
    312,
    139,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kControls,
};
