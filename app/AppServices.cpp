#include "app/AppServices.h"

#include "desktop/AutostartEntry.h"
#include "settings/windows/CConnectionDlg.h"
#include "settings/windows/CProxyDlg.h"

void RunConnectionDialog(
    SettingsStore &settings, RemoteAccess &remoteAccess, MessageBoxes &messages, QWidget *owner)
{
    CConnectionDlg dialog(settings, remoteAccess, messages, owner);
    dialog.exec();
}

void RunProxyDialog(SettingsStore &settings, QWidget *owner)
{
    CProxyDlg dialog(settings, owner);
    dialog.exec();
}

void UpdateAutostartEntry(SettingsStore &settings, bool listWaiting)
{
    AutostartEntry::Update(
        AutostartEntry::DefaultPath(), listWaiting && AutostartEntry::IsAllowed(settings));
}
