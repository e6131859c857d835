#include "desktop/SessionSleepInhibitor.h"

#include "version/DawnfetchAppId.h"

#include <chrono>

namespace {

constexpr const char *kDesktopEntry = kDawnfetchAppId;

const BusMethod kPortalInhibit {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
    "org.freedesktop.portal.Inhibit", "Inhibit"};
const BusMethod kSessionInhibit {
    "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Inhibit"};
const BusMethod kSessionUninhibit {"org.gnome.SessionManager", "/org/gnome/SessionManager",
    "org.gnome.SessionManager", "Uninhibit"};
const BusMethod kPowerInhibit {"org.freedesktop.PowerManagement",
    "/org/freedesktop/PowerManagement/Inhibit", "org.freedesktop.PowerManagement.Inhibit",
    "Inhibit"};
const BusMethod kPowerUninhibit {"org.freedesktop.PowerManagement",
    "/org/freedesktop/PowerManagement/Inhibit", "org.freedesktop.PowerManagement.Inhibit",
    "UnInhibit"};

template<typename Value> const Value *FirstOf(const std::optional<std::vector<BusValue>> &reply)
{
    return reply && !reply->empty() ? std::get_if<Value>(&reply->front()) : nullptr;
}

} // namespace

SessionSleepInhibitor::SessionSleepInhibitor(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

SessionSleepInhibitor::~SessionSleepInhibitor()
{
    Release();
}

bool SessionSleepInhibitor::Hold(const std::string &why)
{
    if (!m_opened) {
        m_bus = m_openBus();
        m_opened = true;
    }
    if (!m_bus)
        return false;
    std::optional<Lock> lock = TakePortal(why);
    if (!lock)
        lock = TakeSessionManager(why);
    if (!lock)
        return false;
    // The old lock goes only now that the new one is held.
    if (m_lock)
        Let(*m_lock);
    m_lock = std::move(lock);
    return true;
}

void SessionSleepInhibitor::Release()
{
    if (m_lock)
        Let(*m_lock);
    m_lock.reset();
}

std::optional<SessionSleepInhibitor::Lock> SessionSleepInhibitor::TakePortal(const std::string &why)
{
    BusValue options = BusArray(
        "{sv}", BusValues(BusEntry("sv", BusValues(std::string("reason"), BusVariant("s", why)))));
    const auto reply =
        m_bus->Call(kPortalInhibit, BusValues(std::string(), kSuspendFlag, std::move(options)),
            std::chrono::milliseconds(kCallTimeoutMs));
    const auto *request = FirstOf<BusObjectPath>(reply);
    if (!request || request->path.empty())
        return std::nullopt;
    return Lock {request->path, std::nullopt};
}

std::optional<SessionSleepInhibitor::Lock> SessionSleepInhibitor::TakeSessionManager(
    const std::string &why)
{
    const auto reply = m_bus->Call(kSessionInhibit,
        BusValues(std::string(kDesktopEntry), std::uint32_t {0}, why, kSuspendFlag),
        std::chrono::milliseconds(kCallTimeoutMs));
    const auto *cookie = FirstOf<std::uint32_t>(reply);
    if (!cookie)
        return std::nullopt;
    return Lock {{}, *cookie};
}

void SessionSleepInhibitor::Let(const Lock &lock)
{
    if (lock.cookie) {
        m_bus->Call(
            kSessionUninhibit, BusValues(*lock.cookie), std::chrono::milliseconds(kCallTimeoutMs));
        return;
    }
    m_bus->Call(
        {"org.freedesktop.portal.Desktop", lock.request, "org.freedesktop.portal.Request", "Close"},
        {}, std::chrono::milliseconds(kCallTimeoutMs));
}

PowerManagementSleepInhibitor::PowerManagementSleepInhibitor(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

PowerManagementSleepInhibitor::~PowerManagementSleepInhibitor()
{
    Release();
}

bool PowerManagementSleepInhibitor::Hold(const std::string &why)
{
    if (!m_opened) {
        m_bus = m_openBus();
        m_opened = true;
    }
    if (!m_bus)
        return false;
    const auto reply = m_bus->Call(kPowerInhibit, BusValues(std::string("Dawnfetch"), why),
        std::chrono::milliseconds(kCallTimeoutMs));
    const auto *cookie = FirstOf<std::uint32_t>(reply);
    if (!cookie)
        return false;
    if (m_cookie)
        Let(*m_cookie);
    m_cookie = *cookie;
    return true;
}

void PowerManagementSleepInhibitor::Release()
{
    if (m_cookie)
        Let(*m_cookie);
    m_cookie.reset();
}

void PowerManagementSleepInhibitor::Let(std::uint32_t cookie)
{
    m_bus->Call(kPowerUninhibit, BusValues(cookie), std::chrono::milliseconds(kCallTimeoutMs));
}
