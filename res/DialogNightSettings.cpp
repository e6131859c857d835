#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

constexpr unsigned kEntry = kBorder | kAutoHScroll | kTabStop;

// The list's night: when it starts and stops, what is done after it, how fast it downloads and
// whether a metered connection may carry it. It sits under the list in the list window.
const ControlTemplate kControls[] = {
    {kNoControlId, ControlKind::GroupFrame, "The night", 7, 2, 407, 92},
    {kNoControlId, ControlKind::Label, "Start the list:", 14, 15, 80, 8},
    {kIdcNightStartNow, ControlKind::RadioButton, "N&ow", 98, 14, 30, 10, kGroup | kTabStop},
    {kIdcNightStartAt, ControlKind::RadioButton, "at", 132, 14, 22, 10, 0, 0,
        "Start the list at a time"},
    {kIdcNightStartHour, ControlKind::EditBox, "", 158, 12, 15, 13, kEntry, 0, "Start, hour"},
    {kNoControlId, ControlKind::Label, ":", 174, 15, 3, 8},
    {kIdcNightStartMinute, ControlKind::EditBox, "", 177, 12, 15, 13, kEntry, 0, "Start, minute"},
    {kIdcNightStartAm, ControlKind::RadioButton, "AM", 198, 14, 24, 10, kGroup | kTabStop, 0,
        "Start, AM"},
    {kIdcNightStartPm, ControlKind::RadioButton, "PM", 224, 14, 24, 10, 0, 0, "Start, PM"},
    {kIdcNightStop, ControlKind::CheckBox, "Stop at", 14, 31, 80, 10, kTabStop},
    {kIdcNightStopHour, ControlKind::EditBox, "", 158, 29, 15, 13, kEntry, 0, "Stop, hour"},
    {kNoControlId, ControlKind::Label, ":", 174, 32, 3, 8},
    {kIdcNightStopMinute, ControlKind::EditBox, "", 177, 29, 15, 13, kEntry, 0, "Stop, minute"},
    {kIdcNightStopAm, ControlKind::RadioButton, "AM", 198, 31, 24, 10, kGroup | kTabStop, 0,
        "Stop, AM"},
    {kIdcNightStopPm, ControlKind::RadioButton, "PM", 224, 31, 24, 10, 0, 0, "Stop, PM"},
    {kNoControlId, ControlKind::Label, "When the list is done:", 14, 47, 80, 8},
    {kIdcNightDoNothing, ControlKind::RadioButton, "Do not&hing", 98, 46, 56, 10,
        kGroup | kTabStop},
    {kIdcNightSuspend, ControlKind::RadioButton, "Susp&end", 158, 46, 50, 10},
    {kIdcNightPowerOff, ControlKind::RadioButton, "Power o&ff", 212, 46, 56, 10},
    {kNoControlId, ControlKind::Label, "Limit the rate: during the &night", 14, 63, 112, 8},
    {kIdcNightRate, ControlKind::EditBox, "", 128, 61, 36, 13, kEntry},
    {kNoControlId, ControlKind::Label, "KB/s, while I use the computer", 168, 63, 112, 8},
    {kIdcDayRate, ControlKind::EditBox, "", 282, 61, 36, 13, kEntry, 0,
        "Rate while I use the computer, KB/s"},
    {kNoControlId, ControlKind::Label, "KB/s", 322, 63, 20, 8},
    {kIdcAllowMetered, ControlKind::CheckBox, "Download over &metered connections", 14, 78, 160, 10,
        kTabStop},
    {kIdcNightApply, ControlKind::PushButton, "Set Ni&ght", 337, 76, 70, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogNightSettings {
    kIddNightSettings,
    "",
    0,
    0,
    421,
    98,
    "MS Sans Serif",
    8,
    DialogStyle::kChild,
    kControls,
};
