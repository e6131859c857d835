#include "app/ApplicationBus.h"

#include "addressbook/IncomingAddresses.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>

namespace {

constexpr const char *kInterface = "org.freedesktop.Application";
// The platform data's keys, as org.freedesktop.Application names them.
constexpr const char *kStartupIdKey = "desktop-startup-id";
constexpr const char *kActivationTokenKey = "activation-token";

QString PathOf(const QString &name)
{
    return QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
}

} // namespace

StartActivation StartActivation::FromEnvironment()
{
    return {
        qEnvironmentVariable("DESKTOP_STARTUP_ID"), qEnvironmentVariable("XDG_ACTIVATION_TOKEN")};
}

ApplicationBus::ApplicationBus(QDBusConnection bus, const QString &name)
    : m_bus(std::move(bus))
    , m_name(name)
    , m_path(PathOf(name))
{ }

ApplicationBus::~ApplicationBus()
{
    if (!m_owner)
        return;
    m_bus.unregisterObject(m_path);
    m_bus.unregisterService(m_name);
}

ApplicationBus::Role ApplicationBus::Start(
    const std::vector<std::string> &addresses, const StartActivation &activation, bool raise)
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return Role::Alone;
    if (!m_bus.registerObject(m_path, this, QDBusConnection::ExportScriptableSlots))
        return Role::Alone;
    // Two starts at the same moment: the bus gives the name to one of them.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claimed =
        m_bus.interface()->registerService(m_name, QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    if (claimed.isValid() && claimed.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_owner = true;
        return Role::First;
    }
    m_bus.unregisterObject(m_path);
    if (!claimed.isValid())
        return Role::Alone;
    if (!raise && addresses.empty())
        return Role::HandedOver;

    QVariantMap platformData;
    if (!activation.startupId.isEmpty())
        platformData.insert(QLatin1String(kStartupIdKey), activation.startupId);
    if (!activation.activationToken.isEmpty())
        platformData.insert(QLatin1String(kActivationTokenKey), activation.activationToken);
    QDBusMessage call;
    if (addresses.empty()) {
        call = QDBusMessage::createMethodCall(
            m_name, m_path, QLatin1String(kInterface), QStringLiteral("Activate"));
        call << platformData;
    } else {
        QStringList uris;
        for (const std::string &address : addresses)
            uris << QString::fromStdString(address);
        call = QDBusMessage::createMethodCall(
            m_name, m_path, QLatin1String(kInterface), QStringLiteral("Open"));
        call << uris << platformData;
    }
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    // A first that does not answer (hung, or ending just now) leaves this start on its own.
    return answer.type() == QDBusMessage::ReplyMessage ? Role::HandedOver : Role::Alone;
}

void ApplicationBus::Activate(const QVariantMap &platformData)
{
    Received({}, platformData);
}

void ApplicationBus::Open(const QStringList &uris, const QVariantMap &platformData)
{
    Received(uris, platformData);
}

void ApplicationBus::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
    // The desktop entry names no actions.
}

void ApplicationBus::Received(const QStringList &uris, const QVariantMap &platformData)
{
    std::vector<std::string> addresses;
    for (const QString &uri : uris) {
        std::string address = uri.toStdString();
        if (IsDownloadAddress(address))
            addresses.push_back(std::move(address));
    }
    const StartActivation activation {platformData.value(QLatin1String(kStartupIdKey)).toString(),
        platformData.value(QLatin1String(kActivationTokenKey)).toString()};
    // The other start has its answer before anything here may open a message box.
    QTimer::singleShot(0, this, [this, addresses = std::move(addresses), activation]() mutable {
        if (onOtherStart)
            onOtherStart(std::move(addresses), activation);
    });
}
