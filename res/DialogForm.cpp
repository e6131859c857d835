#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

constexpr unsigned kEntry = kBorder | kAutoHScroll | kTabStop;

const ControlTemplate kControls[] = {
    {kNoControlId, ControlKind::Picture, "", 95, 0, 256, 41, kNone, kIdbBanner, "Dawnfetch"},
    {kIdcClipboard, ControlKind::PushButton, "Clipboard", 0, 0, 61, 50, kTabStop},
    {kIdcDownloadList, ControlKind::PushButton, "Download\n&List", 355, 0, 56, 50,
        kMultiline | kTabStop, 0, "Download List"},
    {kNoControlId, ControlKind::Label, "Download Address:", 15, 76, 62, 8},
    {kIdcAddress, ControlKind::EditBox, "", 95, 74, 265, 13, kEntry},
    {kNoControlId, ControlKind::Label, "Checksum:", 15, 89, 62, 8},
    {kIdcChecksum, ControlKind::EditBox, "", 95, 87, 175, 11, kEntry},
    {kIdcFindChecksum, ControlKind::CheckBox, "Look for a checksum file", 278, 88, 110, 10,
        kTabStop},
    {kNoControlId, ControlKind::GroupFrame, "", 0, 98, 411, 66},
    {kNoControlId, ControlKind::Label, "Start download:", 15, 111, 58, 8},
    {kIdcNow, ControlKind::CheckBox, " Now", 84, 110, 32, 10, kTabStop},
    {kNoControlId, ControlKind::Label, "OR       Later at:", 129, 111, 52, 8},
    {kIdcHour, ControlKind::EditBox, "", 187, 107, 15, 15, kEntry, 0, "Later at, hour"},
    {kNoControlId, ControlKind::Label, ":", 203, 111, 3, 8},
    {kIdcMinute, ControlKind::EditBox, "", 207, 107, 15, 15, kEntry, 0, "Later at, minute"},
    {kIdcAm, ControlKind::RadioButton, "AM", 228, 106, 27, 10, kGroup | kTabStop},
    {kIdcPm, ControlKind::RadioButton, "PM", 228, 116, 27, 10},
    {kNoControlId, ControlKind::Label, "Number of retries:", 15, 141, 56, 8},
    {kIdcRetries, ControlKind::EditBox, "", 84, 138, 28, 15, kEntry},
    {kNoControlId, ControlKind::Label, "When the download is done:", 129, 131, 100, 8},
    {kIdcThenNothing, ControlKind::RadioButton, "Do nothing", 129, 142, 52, 10, kGroup | kTabStop,
        0, "When the download is done, do nothing"},
    {kIdcThenSuspend, ControlKind::RadioButton, "Suspend", 183, 142, 42, 10, kNone, 0,
        "When the download is done, suspend"},
    {kIdcThenPowerOff, ControlKind::RadioButton, "Power off", 227, 142, 48, 10, kNone, 0,
        "When the download is done, power off"},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 323, 112, 73, 18, kTabStop},
    {kIdCancel, ControlKind::PushButton, "Reschedule / Cancel", 323, 138, 73, 18, kTabStop},
    {kNoControlId, ControlKind::Label, "Bytes received for current download:", 15, 170, 116, 8},
    {kIdcBytes, ControlKind::Label, "", 160, 170, 82, 8, kNoPrefix},
    {kNoControlId, ControlKind::GroupFrame, "   Progress Report:", 0, 186, 411, 55},
    {kIdcReport, ControlKind::ListBox, "", 0, 196, 367, 44,
        kBorder | kVScroll | kHScroll | kNoIntegralHeight | kTabStop},
    {kIdcClearReport, ControlKind::PushButton, "Clear\nReport", 369, 198, 37, 39,
        kMultiline | kTabStop, 0, "Clear Report"},
    {kNoControlId, ControlKind::Label,
        "Schedule a download, then leave the computer to Dawnfetch: it fetches the file for you.",
        15, 247, 385, 8},
};

} // namespace

const DialogTemplate kDialogForm {
    kIddForm,
    "",
    0,
    0,
    411,
    255,
    "MS Sans Serif",
    8,
    DialogStyle::kChild,
    kControls,
};
