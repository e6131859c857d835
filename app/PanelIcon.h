#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QSystemTrayIcon;

// The program's place on the panel while it runs: a status icon (Qt's QSystemTrayIcon, which
// speaks StatusNotifierItem over D-Bus where a panel takes it) whose tooltip says what the status
// bar says, and whose menu shows the window, opens the download list, stops or starts the list
// and quits. Clicking the icon shows the window. Made only where a panel takes it
// (IsPanelThere). User-interface thread.
class PanelIcon final : public QObject
{
    Q_OBJECT

public:
    // Whether a panel takes status icons now.
    static bool IsPanelThere();

    // `onCommand` carries out the menu's commands (kMenuPanel); `listStopped` says whether the
    // download list is stopped, which of Stop List and Start List the menu shows.
    PanelIcon(const QIcon &icon, const std::function<void(int command)> &onCommand,
        std::function<bool()> listStopped, QObject *parent = nullptr);
    ~PanelIcon() override;

    // The status bar's text, which the tooltip follows.
    void SetState(const QString &statusText);
    QString ToolTip() const;
    QMenu &Menu() { return m_menu; }
    QAction *CommandAction(int command) const;
    // Stop List or Start List, as the list stands; the menu does this as it opens.
    void UpdateListCommands();

private:
    QMenu m_menu;
    std::map<int, QAction *> m_actions;
    std::function<bool()> m_listStopped;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
