#include "app/ApplicationBus.h"

#include "addressbook/IncomingAddresses.h"
#include "job/DownloadAddress.h"
#include "transfer/auth/AddressUserinfo.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTimer>

namespace {

constexpr const char *kInterface = "org.freedesktop.Application";
// The platform data's keys, as org.freedesktop.Application names them.
constexpr const char *kStartupIdKey = "desktop-startup-id";
constexpr const char *kActivationTokenKey = "activation-token";

// A dictionary a{sv} as it comes out of a variant: already a map, or still marshalled.
QVariantMap MapOf(const QVariant &value)
{
    QVariant inner = value;
    if (inner.canConvert<QDBusVariant>() && inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    if (inner.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<QVariantMap>(inner.value<QDBusArgument>());
    return inner.toMap();
}

// An array of dictionaries aa{sv}.
QList<QVariantMap> MapsOf(const QVariant &value)
{
    QList<QVariantMap> maps;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::ArrayType)
            return maps;
        argument.beginArray();
        while (!argument.atEnd()) {
            QVariantMap map;
            argument >> map;
            maps << map;
        }
        argument.endArray();
        return maps;
    }
    for (const QVariant &item : value.toList())
        maps << MapOf(item);
    return maps;
}

std::string TextOf(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString().toStdString();
}

BrowserLink LinkOf(const QVariantMap &map)
{
    BrowserLink link {TextOf(map, kLinkAddressKey), TextOf(map, kLinkReferrerKey),
        TextOf(map, kLinkUserAgentKey), {}};
    for (const QVariantMap &cookie : MapsOf(map.value(QLatin1String(kLinkCookiesKey)))) {
        link.cookies.push_back({TextOf(cookie, kCookieNameKey), TextOf(cookie, kCookieValueKey),
            TextOf(cookie, kCookieDomainKey), TextOf(cookie, kCookiePathKey),
            cookie.value(QLatin1String(kCookieSecureKey)).toBool(),
            cookie.value(QLatin1String(kCookieHostOnlyKey)).toBool()});
    }
    return link;
}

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

void ApplicationBus::ActivateAction(
    const QString &actionName, const QVariantList &parameter, const QVariantMap &)
{
    // The desktop entry names no actions; the browser's host asks for this one.
    if (actionName == QLatin1String(kDownloadLinkAction) && calledFromDBus())
        ReceivedLink(parameter);
}

void ApplicationBus::ReceivedLink(const QVariantList &parameter)
{
    BrowserLink link = parameter.size() == 1 ? LinkOf(MapOf(parameter.front())) : BrowserLink {};
    // Checked as the list checks it: without its user part, which the list takes out.
    const AddressParseResult parsed =
        ParseDownloadAddress(SplitUserinfo(link.address).address, kMaxListAddressLength);
    if (!parsed.accepted || !onBrowserLink) {
        sendErrorReply(QLatin1String(kLinkRefusedError), QString::fromStdString(parsed.rejection));
        return;
    }
    // The answer waits until the list has the entry, which may open a message box first.
    setDelayedReply(true);
    auto answer = [bus = connection(), call = message()](const std::string &refusal) {
        bus.send(refusal.empty() ? call.createReply()
                                 : call.createErrorReply(QLatin1String(kLinkRefusedError),
                                     QString::fromStdString(refusal)));
    };
    QTimer::singleShot(0, this, [this, link = std::move(link), answer = std::move(answer)] {
        onBrowserLink(link, answer);
    });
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
