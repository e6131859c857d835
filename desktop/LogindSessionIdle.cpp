/*
 * Asks logind whether the session is idle, in two steps: the session's object path, kept for later
 * calls, then the hint itself. A missing bus, failed call or unexpected reply type gives no value,
 * which differs from false.
 */
#include "desktop/LogindSessionIdle.h"

#include <chrono>

namespace {

constexpr const char *kService = "org.freedesktop.login1";

} // namespace

LogindSessionIdle::LogindSessionIdle(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

std::optional<bool> LogindSessionIdle::Idle()
{
    // The flag records the attempt, so a failed connection is not tried again.
    if (!m_opened) {
        m_bus = m_openBus();
        m_opened = true;
    }
    if (!m_bus)
        return std::nullopt;
    const auto timeout = std::chrono::milliseconds(kCallTimeoutMs);
    if (m_sessionPath.empty()) {
        const auto reply = m_bus->Call(
            {kService, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSession"},
            BusValues(std::string("auto")), timeout);
        const auto *path =
            reply && !reply->empty() ? std::get_if<BusObjectPath>(&reply->front()) : nullptr;
        if (!path)
            return std::nullopt;
        m_sessionPath = path->path;
    }
    const std::optional<BusValue> value = m_bus->GetProperty(
        kService, m_sessionPath, "org.freedesktop.login1.Session", "IdleHint", timeout);
    const bool *idle = value ? std::get_if<bool>(&*value) : nullptr;
    if (!idle) {
        // This call does not retry; the next one starts again at GetSession.
        m_sessionPath.clear();
        return std::nullopt;
    }
    return *idle;
}
