#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"

namespace {

using namespace ControlStyle;

const ControlTemplate kControls[] = {
    // The page names its list after its tab.
    {kIdcUrlList, ControlKind::ListBox, "", 7, 7, 209, 94,
        kNotify | kVScroll | kBorder | kNoIntegralHeight | kTabStop, 0, "Addresses"},
    {kIdcAdd, ControlKind::PushButton, "&Add", 231, 7, 50, 14, kTabStop},
    {kIdcModify, ControlKind::PushButton, "&Modify", 231, 24, 50, 14, kTabStop},
    {kIdcDelete, ControlKind::PushButton, "&Delete", 231, 41, 50, 14, kTabStop},
    {kIdcSend, ControlKind::PushButton, "&Send", 231, 58, 50, 14, kTabStop},
    {kIdcAddToList, ControlKind::PushButton, "Add to &List", 231, 75, 50, 14, kTabStop},
    {kIdcDone, ControlKind::PushButton, "D&one", 231, 92, 50, 14, kTabStop},
};

} // namespace

// No caption of its own: the tab shows the page's.
const DialogTemplate kDialogAddressPage {
    kIddAddressPage,
    "",
    0,
    0,
    288,
    108,
    "MS Sans Serif",
    8,
    DialogStyle::kChild,
    kControls,
};
