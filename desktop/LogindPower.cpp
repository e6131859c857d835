#include "desktop/LogindPower.h"

#include <chrono>

namespace {

BusMethod Manager(const char *member)
{
    return {"org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
        member};
}

} // namespace

LogindPower::LogindPower(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

BusConnection *LogindPower::Bus()
{
    if (!m_opened) {
        m_bus = m_openBus();
        m_opened = true;
    }
    return m_bus.get();
}

std::optional<bool> LogindPower::MayDo(WhenDone action)
{
    BusConnection *bus = Bus();
    if (!bus || action == WhenDone::Nothing)
        return std::nullopt;
    const auto reply =
        bus->Call(Manager(action == WhenDone::PowerOff ? "CanPowerOff" : "CanSuspend"), {},
            std::chrono::milliseconds(kCallTimeoutMs));
    const auto *answer =
        reply && !reply->empty() ? std::get_if<std::string>(&reply->front()) : nullptr;
    if (!answer)
        return std::nullopt;
    return *answer == "yes";
}

bool LogindPower::Do(WhenDone action)
{
    BusConnection *bus = Bus();
    if (!bus || action == WhenDone::Nothing)
        return false;
    const bool interactive = false;
    return bus
        ->Call(Manager(action == WhenDone::PowerOff ? "PowerOff" : "Suspend"),
            BusValues(interactive), std::chrono::milliseconds(kCallTimeoutMs))
        .has_value();
}
