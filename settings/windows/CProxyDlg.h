#pragma once

#include "res/DialogControls.h"

#include <QDialog>

#include <string>

class SettingsStore;

// The proxy configuration (template 141): the switch and the address and port of an HTTP and of
// an FTP proxy, read from the settings when it opens and written on OK in a fixed order. With the
// check box cleared the four boxes are disabled; they keep their values, which OK still writes.
// Cancel and the close box write nothing. User-interface thread.
class CProxyDlg final : public QDialog
{
    Q_OBJECT

public:
    // A port box takes at most this many characters.
    static constexpr int kPortLimit = 4;

    explicit CProxyDlg(SettingsStore &settings, QWidget *parent = nullptr);

    const DialogControls &Controls() const { return m_controls; }

    // The first showing runs the initialisation: the stored values into the boxes.
    void setVisible(bool visible) override;
    // OK: the boxes into the members, then "HTTPaddr", "FTPaddr", "HTTPport", "FTPport" and
    // "UseProxy" ("YES" or "NO") written in that order.
    void accept() override;

    // The members, each bound to its control.
    std::string m_strFtpProxy; // 1027, "FTPaddr"
    std::string m_strHttpProxy; // 1026, "HTTPaddr"
    std::string m_strFtpProxyPort; // 1029, "FTPport", at most 4 characters
    std::string m_strHttpProxyPort; // 1028, "HTTPport", at most 4 characters
    int m_bUseProxy = 0; // 1030, "UseProxy"

private:
    void OnInitDialog();
    // The four boxes mean something only with the check box ticked.
    void EnableProxyBoxes();
    // Data exchange: from the controls into the members (true) or back (false).
    void UpdateData(bool saveAndValidate);

    SettingsStore &m_settings;
    DialogControls m_controls;
    bool m_bInitialised = false;
};
