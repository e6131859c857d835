#include "res/MenuTemplate.h"
#include "res/ResourceIds.h"

namespace {

const MenuItemTemplate kHelpItems[] = {
    {MenuItemKind::Command, "&Help", kIdCmdHelp},
    {MenuItemKind::Separator, ""},
    {MenuItemKind::Command, "&About Dawnfetch", kIdCmdAbout},
};

const MenuItemTemplate kBarItems[] = {
    {MenuItemKind::Command, "&Settings", kIdCmdSettings},
    {MenuItemKind::Command, "&Proxy", kIdCmdProxy},
    {MenuItemKind::Command, "&Logins", kIdCmdLogins},
    {MenuItemKind::Command, "&Download List", kIdCmdDownloadList},
    {MenuItemKind::Command, "Last &Night", kIdCmdLastNight},
    {MenuItemKind::Command, "&Copied Links", kIdCmdCopiedLinks},
    {MenuItemKind::Command, "Save &In", kIdCmdSaveIn},
    {MenuItemKind::Command, "&Quit", kIdCmdAppExit},
    {MenuItemKind::Popup, "&Help", 0, kHelpItems},
};

} // namespace

const MenuTemplate kMenuMainFrame {kIdrMainFrame, kBarItems};
