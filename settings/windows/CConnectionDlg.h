#pragma once

#include "remoteaccess/RemoteAccess.h"
#include "res/DialogControls.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MessageBoxes;
class QListWidget;
class SettingsStore;

// The Internet connection (template 139): a direct connection, or a phone-book entry to dial with
// its user name and password. It lists the entries of the dial-up service, preselects the stored
// "Connection", fills the credentials whenever the list gains the focus or its selection changes,
// and on OK writes "Connection", "UserName", "Password" (protected) and "isDialUp" in that order.
// A ticked direct connection disables the list and the credentials, which keep their values and
// are still written. Cancel and the close box write nothing. While "isDialUp" is empty (the first
// run), the box stands ticked where the computer looks connected by itself, until the user ticks
// it otherwise.
// User-interface thread.
class CConnectionDlg final : public QDialog
{
    Q_OBJECT

public:
    // The room one entry name takes in the entry buffer, in bytes.
    static constexpr std::uint32_t kEntryRecordSize = kRasEntryNameBytes;
    // The user name and password boxes take at most this many characters, as the dial-up
    // service stores no more.
    static constexpr int kCredentialLimit = static_cast<int>(kRasMaxText);

    // The phone-book entries as the enumeration filled them, with the room offered for them.
    struct EntryBuffer
    {
        std::uint32_t bufferBytes = kEntryRecordSize;
        std::vector<std::string> names;
    };

    // Whether the computer looks connected to a network by itself; asked once as the dialog
    // opens, while "isDialUp" is empty.
    using LooksDirect = std::function<bool()>;

    CConnectionDlg(
        SettingsStore &settings, RemoteAccess &remoteAccess, MessageBoxes &messages,
        QWidget *parent = nullptr, LooksDirect looksDirect = [] { return false; });
    ~CConnectionDlg() override;

    const DialogControls &Controls() const { return m_controls; }

    // The first showing runs the initialisation: the enumeration, the preselection and the focus
    // on the list, whose focus handler fills the credentials.
    void setVisible(bool visible) override;
    // OK: the controls into the members, the four keys written, the dialog closed.
    void accept() override;

    // Focus arriving at the list: selects the first entry when there are entries and none is
    // selected, then runs the selection handler.
    void OnSetFocusEntries();
    // The list's selection changed: the credentials of the selected entry (the stored ones for
    // the stored "Connection", else the phone book's) and the check box from "isDialUp".
    void OnSelChangeEntries();

    // The members, each bound to its control.
    QListWidget *m_listEntries = nullptr; // 1017
    std::string m_strUserName; // 1018
    std::string m_strPassword; // 1019
    int m_bDirectConnection = 0; // 1021
    int m_activeFtp = 0; // 1033: FTP in active mode only
    // Allocated when the dialog opens, freed with the dialog.
    std::unique_ptr<EntryBuffer> m_pEntryBuffer;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnInitDialog();
    // The list and the credentials mean something only without a direct connection.
    void EnableDialUpBoxes();
    // Fills m_pEntryBuffer, growing it once when the service asks for more room.
    std::uint32_t EnumerateEntries();
    // The service's text for `code`, or `fallback` when it has none.
    QString ErrorText(std::uint32_t code, const char *fallback);
    // 0 when "isDialUp" is "YES", 1 when it is something else; while it is empty, the box's
    // state for a first run.
    int StoredDirectConnection() const;
    // The user ticked or cleared the box.
    void OnClickedDirectConnection(bool checked);
    // The name of the selected entry; empty when none is selected.
    std::string SelectedEntryName() const;
    void ShowMessage(const QString &text);
    // Data exchange: from the controls into the members (true) or back (false).
    void UpdateData(bool saveAndValidate);

    SettingsStore &m_settings;
    RemoteAccess &m_remoteAccess;
    MessageBoxes &m_messages;
    LooksDirect m_looksDirect;
    // The box's state while "isDialUp" is empty: the check's answer at the opening, then what the
    // user ticks.
    int m_nFirstRunDirect = 0;
    DialogControls m_controls;
    bool m_bInitialised = false;
};
