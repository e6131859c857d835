#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

// The list's table and its commands: the window's main area (DownloadListWindow puts it in a
// window of its own, with room above and below it for other areas).
const ControlTemplate kControls[] = {
    {kNoControlId, ControlKind::Label, "&Downloads, in the order they run:", 7, 7, 200, 8},
    {kIdcListRows, ControlKind::ListView, "", 7, 18, 440, 150,
        kBorder | kVScroll | kHScroll | kTabStop},
    {kIdcListAdd, ControlKind::PushButton, "&Add...", 454, 18, 70, 14, kTabStop},
    {kIdcListRetry, ControlKind::PushButton, "Retr&y", 454, 36, 70, 14, kTabStop},
    {kIdcListRemove, ControlKind::PushButton, "&Remove", 454, 54, 70, 14, kTabStop},
    {kIdcListUp, ControlKind::PushButton, "Move &Up", 454, 72, 70, 14, kTabStop},
    {kIdcListDown, ControlKind::PushButton, "Move Do&wn", 454, 90, 70, 14, kTabStop},
    {kIdcListChangeStart, ControlKind::PushButton, "Change &Start...", 454, 108, 70, 14, kTabStop},
    {kIdcListClearFinished, ControlKind::PushButton, "C&lear Finished", 454, 126, 70, 14, kTabStop},
    // Beside the table, so that it stays at the window's right edge.
    {kIdCancel, ControlKind::PushButton, "&Close", 454, 154, 70, 14, kTabStop},
    {kIdcListStop, ControlKind::PushButton, "S&top List", 7, 174, 60, 14, kTabStop},
    {kIdcListStart, ControlKind::PushButton, "Start L&ist", 73, 174, 60, 14, kTabStop},
    {kIdcListRemoveLeftovers, ControlKind::PushButton, "Remove Leftover &Parts...", 139, 174, 100,
        14, kTabStop},
};

} // namespace

const DialogTemplate kDialogDownloadList {
    kIddDownloadList,
    "Download List",
    0,
    0,
    531,
    195,
    "MS Sans Serif",
    8,
    DialogStyle::kChild,
    kControls,
};
