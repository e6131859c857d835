#include "desktop/LogindSleepWatch.h"

#include <chrono>

namespace {

const BusMethod kInhibit {"org.freedesktop.login1", "/org/freedesktop/login1",
    "org.freedesktop.login1.Manager", "Inhibit"};

} // namespace

LogindSleepWatch::LogindSleepWatch(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

bool LogindSleepWatch::HoldDelay()
{
    if (!m_opened) {
        m_opened = true;
        m_bus = m_openBus();
        if (m_bus
            && !m_bus->AddMatch("type='signal',sender='org.freedesktop.login1',interface='"
                                "org.freedesktop.login1.Manager',member='PrepareForSleep'"))
            m_bus.reset();
    }
    if (!m_bus)
        return false;
    if (m_lock.Valid())
        return true;
    auto reply = m_bus->Call(kInhibit,
        BusValues(std::string("sleep"), std::string("Dawnfetch"),
            std::string("Writing out the download before the computer sleeps"),
            std::string("delay")),
        std::chrono::milliseconds(kCallTimeoutMs));
    auto *lock = reply && !reply->empty() ? std::get_if<BusFd>(&reply->front()) : nullptr;
    if (!lock || !lock->Valid())
        return false;
    m_lock = std::move(*lock);
    return true;
}

void LogindSleepWatch::ReleaseDelay()
{
    m_lock = BusFd();
}

std::vector<bool> LogindSleepWatch::TakeSignals()
{
    std::vector<bool> taken;
    if (!m_bus)
        return taken;
    while (
        const std::optional<BusSignal> signal = m_bus->NextSignal(std::chrono::milliseconds(0))) {
        if (signal->member != "PrepareForSleep" || signal->values.empty())
            continue;
        if (const auto *sleeping = std::get_if<bool>(&signal->values.front()))
            taken.push_back(*sleeping);
    }
    return taken;
}
