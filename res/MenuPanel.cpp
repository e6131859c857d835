#include "res/MenuTemplate.h"
#include "res/ResourceIds.h"

namespace {

// Stop List and Start List: only the one that applies shows.
const MenuItemTemplate kPanelItems[] = {
    {MenuItemKind::Command, "&Show", kIdCmdShowWindow},
    {MenuItemKind::Command, "&Download List", kIdCmdDownloadList},
    {MenuItemKind::Command, "S&top List", kIdCmdStopList},
    {MenuItemKind::Command, "Start L&ist", kIdCmdStartList},
    {MenuItemKind::Separator, ""},
    {MenuItemKind::Command, "&Quit", kIdCmdAppExit},
};

} // namespace

const MenuTemplate kMenuPanel {kIdrPanel, kPanelItems};
