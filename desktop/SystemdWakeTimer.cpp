#include "desktop/SystemdWakeTimer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr const char *kService = "org.freedesktop.systemd1";
constexpr const char *kPath = "/org/freedesktop/systemd1";
constexpr const char *kManager = "org.freedesktop.systemd1.Manager";
// The timer may elapse up to this late; systemd's default would be a minute.
constexpr std::uint64_t kAccuracyMicroseconds = 1000000;

BusMethod ManagerMethod(const char *member)
{
    return {kService, kPath, kManager, member};
}

BusValue Property(const std::string &name, std::string contents, BusValue value)
{
    return BusStruct("sv", BusValues(name, BusVariant(std::move(contents), std::move(value))));
}

// The process a timer of ours is named for: "dawnfetch-wake-PID-N.timer".
std::optional<pid_t> ProcessOfUnit(const std::string &unit)
{
    const std::string prefix = SystemdWakeTimer::kUnitPrefix;
    if (!unit.starts_with(prefix))
        return std::nullopt;
    long long pid = 0;
    std::size_t at = prefix.size();
    const std::size_t digitsFrom = at;
    for (; at < unit.size() && unit[at] >= '0' && unit[at] <= '9' && at - digitsFrom < 10; ++at)
        pid = pid * 10 + (unit[at] - '0');
    if (at == digitsFrom || at >= unit.size() || unit[at] != '-' || pid <= 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

} // namespace

SystemdWakeTimer::SystemdWakeTimer(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

SystemdWakeTimer::~SystemdWakeTimer()
{
    Disarm();
}

BusConnection *SystemdWakeTimer::Bus()
{
    if (!m_bus && !m_asked)
        m_bus = m_openBus();
    return m_bus.get();
}

std::optional<int> SystemdWakeTimer::VersionNumber(const std::string &version)
{
    std::size_t at = 0;
    while (at < version.size() && (version[at] < '0' || version[at] > '9') && at < 2)
        ++at;
    int number = 0;
    const std::size_t digitsFrom = at;
    for (; at < version.size() && version[at] >= '0' && version[at] <= '9'; ++at) {
        if (at - digitsFrom >= 6)
            return std::nullopt;
        number = number * 10 + (version[at] - '0');
    }
    if (at == digitsFrom)
        return std::nullopt;
    return number;
}

std::string SystemdWakeTimer::CalendarText(const LocalClock::TimeOfDay &at)
{
    using namespace std::chrono;
    const year_month_day date {sys_days {days {at.day}}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:00", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(at.hour), static_cast<int>(at.minute));
    return text;
}

bool SystemdWakeTimer::Usable()
{
    if (m_asked)
        return m_usable;
    BusConnection *bus = Bus();
    m_asked = true;
    if (!bus)
        return false;
    const std::optional<BusValue> version = bus->GetProperty(
        kService, kPath, kManager, "Version", std::chrono::milliseconds(kCallTimeoutMs));
    const auto *text = version ? std::get_if<std::string>(&*version) : nullptr;
    const std::optional<int> number = text ? VersionNumber(*text) : std::nullopt;
    m_usable = number && *number >= kFirstVersion;
    if (m_usable)
        RemoveLeftovers();
    return m_usable;
}

bool SystemdWakeTimer::Arm(const LocalClock::TimeOfDay &at)
{
    Disarm();
    if (!Usable())
        return false;
    const std::string base =
        kUnitPrefix + std::to_string(::getpid()) + "-" + std::to_string(m_nextNumber++);
    const std::string timer = base + ".timer";
    const std::string description = "Dawnfetch: wake the computer for a download";

    std::vector<BusValue> timerProperties;
    timerProperties.push_back(Property("Description", "s", description));
    timerProperties.push_back(Property("TimersCalendar", "a(ss)",
        BusArray("(ss)",
            BusValues(BusStruct("ss", BusValues(std::string("OnCalendar"), CalendarText(at)))))));
    timerProperties.push_back(Property("WakeSystem", "b", true));
    timerProperties.push_back(Property("RemainAfterElapse", "b", false));
    timerProperties.push_back(Property("AccuracyUSec", "t", kAccuracyMicroseconds));

    // The service the timer starts, which does nothing: the wake-up is all that is wanted.
    const std::string doNothing = "/bin/true";
    std::vector<BusValue> serviceProperties;
    serviceProperties.push_back(Property("Description", "s", description));
    serviceProperties.push_back(Property("ExecStart", "a(sasb)",
        BusArray("(sasb)",
            BusValues(BusStruct(
                "sasb", BusValues(doNothing, BusArray("s", BusValues(doNothing)), false))))));
    BusValue auxiliary = BusArray("(sa(sv))",
        BusValues(BusStruct("sa(sv)",
            BusValues(base + ".service", BusArray("(sv)", std::move(serviceProperties))))));

    const std::optional<std::vector<BusValue>> reply =
        m_bus->Call(ManagerMethod("StartTransientUnit"),
            BusValues(timer, std::string("fail"), BusArray("(sv)", std::move(timerProperties)),
                std::move(auxiliary)),
            std::chrono::milliseconds(kCallTimeoutMs));
    if (!reply)
        return false;
    m_armed = timer;
    return true;
}

void SystemdWakeTimer::Disarm()
{
    if (m_armed.empty() || !m_bus)
        return;
    m_bus->Call(ManagerMethod("StopUnit"), BusValues(m_armed, std::string("replace")),
        std::chrono::milliseconds(kCallTimeoutMs));
    m_armed.clear();
}

void SystemdWakeTimer::RemoveLeftovers()
{
    if (!m_bus)
        return;
    const std::optional<std::vector<BusValue>> reply =
        m_bus->Call(ManagerMethod("ListUnitsByPatterns"),
            BusValues(
                BusArray("s", {}), BusArray("s", BusValues(std::string(kUnitPrefix) + "*.timer"))),
            std::chrono::milliseconds(kCallTimeoutMs));
    const BusContainer *units =
        reply && !reply->empty() ? AsContainer(reply->front(), 'a') : nullptr;
    if (!units)
        return;
    for (const BusValue &unit : units->items) {
        const BusContainer *fields = AsContainer(unit, 'r');
        const auto *name = fields && !fields->items.empty()
            ? std::get_if<std::string>(&fields->items.front())
            : nullptr;
        const std::optional<pid_t> pid = name ? ProcessOfUnit(*name) : std::nullopt;
        if (!pid || *pid == ::getpid() || ::kill(*pid, 0) == 0 || errno != ESRCH)
            continue;
        m_bus->Call(ManagerMethod("StopUnit"), BusValues(*name, std::string("replace")),
            std::chrono::milliseconds(kCallTimeoutMs));
    }
}
