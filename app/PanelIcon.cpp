#include "app/PanelIcon.h"

#include "res/MenuBuilder.h"
#include "res/MenuTemplate.h"
#include "res/ResourceIds.h"

#include <QAction>
#include <QSystemTrayIcon>

bool PanelIcon::IsPanelThere()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

PanelIcon::PanelIcon(const QIcon &icon, const std::function<void(int command)> &onCommand,
    std::function<bool()> listStopped, QObject *parent)
    : QObject(parent)
    , m_listStopped(std::move(listStopped))
    , m_icon(std::make_unique<QSystemTrayIcon>(icon))
{
    m_actions = BuildMenu(kMenuPanel, m_menu, onCommand);
    connect(&m_menu, &QMenu::aboutToShow, this, &PanelIcon::UpdateListCommands);
    UpdateListCommands();
    m_icon->setContextMenu(&m_menu);
    m_icon->setToolTip(QStringLiteral("Dawnfetch"));
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
        [onCommand](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                onCommand(kIdCmdShowWindow);
        });
    m_icon->show();
}

PanelIcon::~PanelIcon()
{
    m_icon->hide();
}

void PanelIcon::SetState(const QString &statusText)
{
    m_icon->setToolTip(statusText);
    UpdateListCommands();
}

QString PanelIcon::ToolTip() const
{
    return m_icon->toolTip();
}

QAction *PanelIcon::CommandAction(int command) const
{
    const auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

void PanelIcon::UpdateListCommands()
{
    const bool stopped = m_listStopped();
    m_actions.at(kIdCmdStopList)->setVisible(!stopped);
    m_actions.at(kIdCmdStartList)->setVisible(stopped);
}
