#include "desktop/LogindSleepInhibitor.h"

#include <QDBusMessage>
#include <QVariant>

namespace {

constexpr const char *kService = "org.freedesktop.login1";
constexpr const char *kPath = "/org/freedesktop/login1";
constexpr const char *kManager = "org.freedesktop.login1.Manager";

} // namespace

LogindSleepInhibitor::LogindSleepInhibitor(QDBusConnection systemBus)
    : m_bus(std::move(systemBus))
{ }

LogindSleepInhibitor::~LogindSleepInhibitor() = default;

bool LogindSleepInhibitor::Hold(const std::string &why)
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(QLatin1String(kService),
        QLatin1String(kPath), QLatin1String(kManager), QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("sleep") << QStringLiteral("Dawnfetch") << QString::fromStdString(why)
            << QStringLiteral("block");
    const QDBusMessage reply = m_bus.call(inhibit, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const auto lock = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (!lock.isValid())
        return false;
    // The old lock's descriptor closes only now that the new one is held.
    m_lock = lock;
    return true;
}

void LogindSleepInhibitor::Release()
{
    m_lock = QDBusUnixFileDescriptor();
}
