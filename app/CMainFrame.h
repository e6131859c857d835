#pragma once

#include "app/LockKeyState.h"
#include "app/WindowPlacement.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

class CDownView;
struct StartActivation;
class MessageBoxes;
class QAction;
class QCloseEvent;
class QLabel;
class QPushButton;
class SettingsStore;
struct FormServices;

// The main window: the menu, the scheduling form, the status bar with "Ready" and the lock-key
// indicators, the saved placement and the exit confirmation. Its title is only "Dawnfetch".
// User-interface thread.
class CMainFrame final : public QMainWindow
{
    Q_OBJECT

public:
    // `onCommand` carries out the menu's commands; `lockKeys` may be nullptr, and then the
    // indicators show their names plainly.
    CMainFrame(SettingsStore &settings, MessageBoxes &messages,
        std::function<void(int command)> onCommand, std::unique_ptr<LockKeyState> lockKeys);
    ~CMainFrame() override;

    // Makes the form, the menu and the status bar, and applies the stored placement (shown by
    // the first show()). Returns whether the window could be made.
    bool Create(FormServices services);

    CDownView *View() const { return m_pView; }
    QAction *CommandAction(int command) const;
    // The status bar's panes: the message, then CAP, NUM and SCRL.
    QLabel *StatusPane(int index) const;
    QLabel *ArmedPane() const { return m_armedPane; }
    // The status bar's Cancel of the countdown before the computer is put away; shown only while
    // it runs.
    QPushButton *CountdownCancel() const { return m_cancelCountdown; }
    // The status bar's offer of the Logins dialog for a site that asked for a login; shown only
    // after such a job, until the next job ends or the user takes it.
    QPushButton *LoginOffer() const { return m_offerLogin; }

    // The stored placement from "Settings"/"WindowPos"; false when it is empty or malformed.
    bool LoadWindowPlacement(WindowPlacement &placement) const;
    void SaveWindowPlacement(const WindowPlacement &placement);
    // The window's placement as it stands; false when the window has none yet.
    bool GetWindowPlacement(WindowPlacement &placement) const;
    void SetWindowPlacement(const WindowPlacement &placement);

    // Shows the window un-minimised, raises it and asks for the focus, with the activation a
    // later start of the program came with, so that the desktop lets it have the focus.
    void Present(const StartActivation &activation);

    // With the status icon on the panel: a close while a job or the list waits asks "Keep
    // Dawnfetch running in the panel?" instead of the exit question; Yes hides the window (and
    // is remembered in "Settings"/"KeepInPanel", so later closes just hide it), No asks the exit
    // question.
    void KeepInPanelOnClose(bool keep) { m_bInPanel = keep; }
    // Quit: the exit question, whatever the panel.
    void Quit();

    // Reads the lock keys afresh; the platform's notice of a change calls it.
    void UpdateIndicators();

signals:
    // The user confirmed the exit; the window is closing.
    void Closed();
    // The user took the offer of the Logins dialog for `site`.
    void LoginsAskedFor(const QString &site);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateStatusBar();
    // The close goes to the panel rather than end the program.
    bool HideInPanel();

    SettingsStore &m_settings;
    MessageBoxes &m_messages;
    std::function<void(int)> m_onCommand;
    std::unique_ptr<LockKeyState> m_lockKeys;
    std::map<int, QAction *> m_commands;
    CDownView *m_pView = nullptr;
    QLabel *m_panes[4] = {};
    QPushButton *m_cancelCountdown = nullptr;
    QPushButton *m_offerLogin = nullptr;
    QString m_strLoginSite;
    // What is armed: the list's night, the job's "when done".
    QLabel *m_armedPane = nullptr;
    bool m_bInPanel = false;
    bool m_bQuitting = false;
};
