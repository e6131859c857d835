#include "desktop/LogindSleepInhibitor.h"

namespace {

const BusMethod kInhibit {"org.freedesktop.login1", "/org/freedesktop/login1",
    "org.freedesktop.login1.Manager", "Inhibit"};

} // namespace

LogindSleepInhibitor::LogindSleepInhibitor(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

LogindSleepInhibitor::~LogindSleepInhibitor() = default;

bool LogindSleepInhibitor::Hold(const std::string &why)
{
    if (!m_opened) {
        m_bus = m_openBus();
        m_opened = true;
    }
    if (!m_bus)
        return false;
    std::vector<BusValue> arguments;
    for (const std::string &argument :
        {std::string("sleep"), std::string("Dawnfetch"), why, std::string("block")})
        arguments.emplace_back(argument);
    std::optional<std::vector<BusValue>> reply =
        m_bus->Call(kInhibit, arguments, std::chrono::milliseconds(kCallTimeoutMs));
    if (!reply || reply->empty())
        return false;
    auto *lock = std::get_if<BusFd>(&reply->front());
    if (!lock || !lock->Valid())
        return false;
    // The old lock's descriptor closes only now that the new one is held.
    m_lock = std::move(*lock);
    return true;
}

void LogindSleepInhibitor::Release()
{
    m_lock = BusFd();
}
