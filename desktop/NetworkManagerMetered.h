#pragma once

#include "desktop/BusConnection.h"
#include "schedule/MeteredConnection.h"

#include <functional>
#include <memory>

// NetworkManager's Metered property on its manager object, over the system bus, connected at
// the first call. The thread that made it.
class NetworkManagerMetered final : public MeteredConnection
{
public:
    static constexpr int kCallTimeoutMs = 2000;

    using OpenBus = std::function<std::unique_ptr<BusConnection>()>;

    explicit NetworkManagerMetered(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::System); });

    std::optional<std::uint32_t> Metered() override;

private:
    OpenBus m_openBus;
    std::unique_ptr<BusConnection> m_bus;
    bool m_opened = false;
};
