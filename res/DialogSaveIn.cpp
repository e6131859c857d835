#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

// The three choices come one after another, so that they make one group of radio buttons.
const ControlTemplate kControls[] = {
    {kNoControlId, ControlKind::Label, "Save downloads in:", 7, 7, 246, 8},
    {kIdcSaveInDesktop, ControlKind::RadioButton, "&Desktop", 14, 20, 78, 10, kGroup | kTabStop},
    {kIdcSaveInDownloads, ControlKind::RadioButton, "D&ownload folder", 14, 34, 78, 10},
    {kIdcSaveInPicked, ControlKind::RadioButton, "&This folder:", 14, 48, 78, 10},
    {kIdcSaveInDesktopPath, ControlKind::Label, "", 96, 21, 157, 8, kNoPrefix, 0, "Desktop folder"},
    {kIdcSaveInDownloadsPath, ControlKind::Label, "", 96, 35, 157, 8, kNoPrefix, 0,
        "Download folder"},
    {kIdcSaveInFolder, ControlKind::EditBox, "", 96, 46, 103, 14,
        kBorder | kAutoHScroll | kReadOnly | kTabStop, 0, "Folder to save downloads in"},
    {kIdcSaveInBrowse, ControlKind::PushButton, "&Browse...", 203, 46, 50, 14, kTabStop},
    {kIdOk, ControlKind::DefaultPushButton, "OK", 147, 68, 50, 14, kTabStop},
    {kIdCancel, ControlKind::PushButton, "Cancel", 203, 68, 50, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogSaveIn {
    kIddSaveIn,
    "Save Downloads In",
    0,
    0,
    260,
    89,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kModalFrame,
    kControls,
};
