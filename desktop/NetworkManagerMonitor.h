#pragma once

#include "desktop/BusConnection.h"
#include "job/NetworkMonitor.h"

#include <atomic>
#include <functional>
#include <memory>

// NetworkManager on the system bus: its State property, and its StateChanged signal for the
// changes. Offline is a State below 50 (NM_STATE_CONNECTED_LOCAL): a server on the local network
// answers at that level too, so connectivity to the Internet is not waited for. Each watch has
// a connection of its own, on the thread that opened it. Where there is no bus at the first
// Open, none is looked for again.
class NetworkManagerMonitor final : public NetworkMonitor
{
public:
    static constexpr std::uint32_t kFirstOnlineState = 50;
    static constexpr int kCallTimeoutMs = 2000;

    using OpenBus = std::function<std::unique_ptr<BusConnection>()>;

    explicit NetworkManagerMonitor(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::System); });

    std::unique_ptr<Watch> Open() override;

private:
    OpenBus m_openBus;
    // No bus answered: each attempt's Open is then nothing at once. Any worker thread.
    std::atomic<bool> m_noBus {false};
};
