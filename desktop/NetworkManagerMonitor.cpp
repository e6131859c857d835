#include "desktop/NetworkManagerMonitor.h"

#include <chrono>

namespace {

constexpr const char *kService = "org.freedesktop.NetworkManager";
constexpr const char *kPath = "/org/freedesktop/NetworkManager";

class NetworkManagerWatch final : public NetworkMonitor::Watch
{
public:
    explicit NetworkManagerWatch(std::unique_ptr<BusConnection> bus)
        : m_bus(std::move(bus))
    { }

    std::optional<bool> Online() override
    {
        const std::optional<BusValue> state = m_bus->GetProperty(kService, kPath, kService, "State",
            std::chrono::milliseconds(NetworkManagerMonitor::kCallTimeoutMs));
        const auto *number = state ? std::get_if<std::uint32_t>(&*state) : nullptr;
        if (!number)
            return std::nullopt;
        return *number >= NetworkManagerMonitor::kFirstOnlineState;
    }

    void WaitForChange(std::chrono::milliseconds most) override
    {
        const auto until = std::chrono::steady_clock::now() + most;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return;
            const std::optional<BusSignal> signal = m_bus->NextSignal(left);
            if (!signal || signal->member == "StateChanged")
                return;
        }
    }

private:
    std::unique_ptr<BusConnection> m_bus;
};

} // namespace

NetworkManagerMonitor::NetworkManagerMonitor(OpenBus openBus)
    : m_openBus(std::move(openBus))
{ }

std::unique_ptr<NetworkMonitor::Watch> NetworkManagerMonitor::Open()
{
    if (m_noBus.load())
        return nullptr;
    std::unique_ptr<BusConnection> bus = m_openBus();
    if (!bus) {
        m_noBus = true;
        return nullptr;
    }
    // Subscribed before the state is first asked, so that no change falls in between.
    // Any path: NetworkManager sends it from its manager object, which not every stand-in does.
    if (!bus->AddMatch(std::string("type='signal',sender='") + kService + "',interface='" + kService
            + "',member='StateChanged'"))
        return nullptr;
    return std::make_unique<NetworkManagerWatch>(std::move(bus));
}
