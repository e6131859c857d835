#include "app/AppServices.h"

#include "desktop/AutostartEntry.h"
#include "desktop/DirectConnectionCheck.h"
#include "desktop/NetworkManagerMonitor.h"
#include "settings/windows/CConnectionDlg.h"
#include "settings/windows/CLoginsDlg.h"
#include "settings/windows/CProxyDlg.h"

bool LooksDirectlyConnected()
{
    NetworkManagerMonitor networkManager;
    return DirectConnectionCheck(&networkManager).LooksConnected();
}

void RunConnectionDialog(SettingsStore &settings, RemoteAccess &remoteAccess,
    MessageBoxes &messages, QWidget *owner, const std::function<bool()> &looksDirect)
{
    CConnectionDlg dialog(settings, remoteAccess, messages, owner, looksDirect);
    dialog.exec();
}

void RunProxyDialog(SettingsStore &settings, QWidget *owner)
{
    CProxyDlg dialog(settings, owner);
    dialog.exec();
}

void RunLoginsDialog(SettingsStore &settings, QWidget *owner, const std::string &site)
{
    CLoginsDlg dialog(settings, owner, site);
    dialog.exec();
}

void UpdateAutostartEntry(SettingsStore &settings, bool listWaiting)
{
    AutostartEntry::Update(
        AutostartEntry::DefaultPath(), listWaiting && AutostartEntry::IsAllowed(settings));
}
