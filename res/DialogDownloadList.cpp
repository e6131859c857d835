#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

const ControlTemplate kControls[] = {
    {kNoControlId, ControlKind::Label, "&Downloads, in the order they run:", 7, 7, 200, 8},
    {kIdcListRows, ControlKind::ListBox, "", 7, 18, 330, 132,
        kNotify | kBorder | kVScroll | kHScroll | kNoIntegralHeight | kTabStop},
    {kIdcListAdd, ControlKind::PushButton, "&Add...", 344, 18, 70, 14, kTabStop},
    {kIdcListRemove, ControlKind::PushButton, "&Remove", 344, 36, 70, 14, kTabStop},
    {kIdcListUp, ControlKind::PushButton, "Move &Up", 344, 54, 70, 14, kTabStop},
    {kIdcListDown, ControlKind::PushButton, "Move Do&wn", 344, 72, 70, 14, kTabStop},
    {kIdcListChangeStart, ControlKind::PushButton, "Change &Start...", 344, 90, 70, 14, kTabStop},
    {kIdcListClearFinished, ControlKind::PushButton, "C&lear Finished", 344, 108, 70, 14, kTabStop},
    {kIdcListStop, ControlKind::PushButton, "S&top List", 7, 156, 60, 14, kTabStop},
    {kIdcListStart, ControlKind::PushButton, "Start L&ist", 73, 156, 60, 14, kTabStop},
    {kIdcListRemoveLeftovers, ControlKind::PushButton, "Remove Leftover &Parts...", 139, 156, 100,
        14, kTabStop},
    {kIdCancel, ControlKind::PushButton, "&Close", 344, 156, 70, 14, kTabStop},
};

} // namespace

const DialogTemplate kDialogDownloadList {
    kIddDownloadList,
    "Download List",
    0,
    0,
    421,
    177,
    "MS Sans Serif",
    8,
    DialogStyle::kPopup | DialogStyle::kCaption | DialogStyle::kSysMenu | DialogStyle::kThickFrame
        | DialogStyle::kMinimizeBox,
    kControls,
};
