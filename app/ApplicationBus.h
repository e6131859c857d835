#pragma once

#include "browser/host/BrowserLink.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

// What lets the desktop hand the focus to a program that a launcher started: the X11 startup id
// (DESKTOP_STARTUP_ID) or the Wayland activation token (XDG_ACTIVATION_TOKEN) of a start.
struct StartActivation
{
    QString startupId;
    QString activationToken;

    // The start's own, from its environment; read before the toolkit takes them away.
    static StartActivation FromEnvironment();
};

// One program per user session. The first start owns the session-bus name that is the desktop
// entry's id and offers org.freedesktop.Application under it; a second start hands its
// addresses and its activation to the first over that name and ends. The browser's host hands
// links over the same name, with the action kDownloadLinkAction. Without a session bus every
// start is on its own. User-interface thread.
class ApplicationBus final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // How long a second start waits for the first to answer.
    static constexpr int kHandOverTimeoutMs = 10000;

    enum class Role {
        Alone, // no session bus, or a first that would not answer: the program runs on its own
        First, // the program runs and takes the later starts
        HandedOver, // another program runs; this one ends
    };

    // `name` the desktop entry's id; the object's path is made of it ("/com/example/App").
    ApplicationBus(QDBusConnection bus, const QString &name);
    ~ApplicationBus() override;

    ApplicationBus(const ApplicationBus &) = delete;
    ApplicationBus &operator=(const ApplicationBus &) = delete;

    // Takes the name; when another program holds it, hands it `addresses` and `activation`
    // instead, asking it to show its window unless `raise` is false (and then, with no
    // addresses, tells it nothing).
    Role Start(const std::vector<std::string> &addresses, const StartActivation &activation,
        bool raise = true);

    // Carries out what a later start asked, once the bus call has been answered: its download
    // addresses (anything else it sent left out) and its activation.
    std::function<void(std::vector<std::string> addresses, StartActivation activation)>
        onOtherStart;

    // Takes a link the browser handed over, once its address has passed the address check, and
    // answers with `answer`: an empty text once the link is a new download list entry, else the
    // reason it is not. The browser's host waits for that answer.
    std::function<void(BrowserLink link, std::function<void(const std::string &refusal)> answer)>
        onBrowserLink;

    const QString &ObjectPath() const { return m_path; }

public slots:
    // org.freedesktop.Application.
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platformData);
    Q_SCRIPTABLE void ActivateAction(
        const QString &actionName, const QVariantList &parameter, const QVariantMap &platformData);

private:
    void Received(const QStringList &uris, const QVariantMap &platformData);
    void ReceivedLink(const QVariantList &parameter);

    QDBusConnection m_bus;
    QString m_name;
    QString m_path;
    bool m_owner = false;
};
