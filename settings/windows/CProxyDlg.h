#pragma once

#include "res/DialogControls.h"

#include <QDialog>

#include <string>

class SettingsStore;

// The proxy configuration (template 141): the switch and the address and port of an HTTP and of
// an FTP proxy, read from the settings when it opens and written on OK in a fixed order, and
// each proxy's own user name and password. With the check box cleared the other boxes are
// disabled; they keep their values, which OK still writes. A proxy's password is stored only
// under data protection, and a login is written only where OK finds it changed. Cancel and the
// close box write nothing. User-interface thread.
class CProxyDlg final : public QDialog
{
    Q_OBJECT

public:
    // A port box takes at most this many characters.
    static constexpr int kPortLimit = 4;

    explicit CProxyDlg(SettingsStore &settings, QWidget *parent = nullptr);
    ~CProxyDlg() override;

    const DialogControls &Controls() const { return m_controls; }

    // The first showing runs the initialisation: the stored values into the boxes.
    void setVisible(bool visible) override;
    // OK: the boxes into the members, then "HTTPaddr", "FTPaddr", "HTTPport", "FTPport" and
    // "UseProxy" ("YES" or "NO") written in that order; then, of "HTTPuser", "HTTPpassword",
    // "FTPuser" and "FTPpassword", those that changed.
    void accept() override;

    // The members, each bound to its control.
    std::string m_strFtpProxy; // 1027, "FTPaddr"
    std::string m_strHttpProxy; // 1026, "HTTPaddr"
    std::string m_strFtpProxyPort; // 1029, "FTPport", at most 4 characters
    std::string m_strHttpProxyPort; // 1028, "HTTPport", at most 4 characters
    int m_bUseProxy = 0; // 1030, "UseProxy"
    std::string m_strHttpProxyUser; // 1042, "HTTPuser"
    std::string m_strHttpProxyPassword; // 1043, "HTTPpassword", protected
    std::string m_strFtpProxyUser; // 1044, "FTPuser"
    std::string m_strFtpProxyPassword; // 1045, "FTPpassword", protected

private:
    void OnInitDialog();
    // The four boxes mean something only with the check box ticked.
    void EnableProxyBoxes();
    // Data exchange: from the controls into the members (true) or back (false).
    void UpdateData(bool saveAndValidate);

    SettingsStore &m_settings;
    DialogControls m_controls;
    bool m_bInitialised = false;
    // The logins as the dialog opened with them, in the members' order.
    std::string m_strOpenedLogins[4];
};
