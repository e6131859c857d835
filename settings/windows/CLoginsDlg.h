#pragma once

#include "res/DialogControls.h"
#include "settings/LoginStore.h"

#include <QDialog>

#include <string>
#include <vector>

class SettingsStore;

// The Logins dialog (template 146): the sites with a login kept for them, and for the site in
// the boxes its user name, its password and its two ticks. Choosing a site in the list puts its
// login into the boxes; "Save Site" keeps the boxes' login for the site they name (in place of
// the one kept for it), "Remove" drops the chosen site. OK keeps the boxes' login as "Save Site"
// does when a site is typed, then stores the whole list (LoginStore: the passwords sealed);
// Cancel and the close box store nothing. What is wrong with the boxes shows on the message
// line, as plain text, and the dialog stays open. User-interface thread.
class CLoginsDlg final : public QDialog
{
    Q_OBJECT

public:
    // `site`: a site to open with, as "scheme://host:port" (a website that asked for a login);
    // its kept login is chosen, or the boxes hold only the site.
    explicit CLoginsDlg(
        SettingsStore &settings, QWidget *parent = nullptr, std::string site = std::string());

    const DialogControls &Controls() const { return m_controls; }
    // The list as the dialog holds it.
    const std::vector<StoredLogin> &Logins() const { return m_logins; }

    // The first showing reads the kept logins.
    void setVisible(bool visible) override;
    void accept() override;

private:
    void OnInitDialog();
    void ShowLogins(int chosen);
    void OnChooseSite(int row);
    // Keeps the boxes' login in the list; false (said on the message line) when they hold none
    // that can be kept.
    bool OnSaveSite();
    void OnRemove();
    void Say(const char *text);

    SettingsStore &m_settings;
    DialogControls m_controls;
    std::string m_strOpenSite;
    std::vector<StoredLogin> m_logins;
    bool m_bInitialised = false;
};
