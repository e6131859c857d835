#pragma once

#include "desktop/BusConnection.h"
#include "schedule/PowerService.h"

#include <functional>
#include <memory>

// Suspend and power-off through systemd-logind: CanSuspend / CanPowerOff must say "yes" (so no
// one would be asked, and no password wanted), then Suspend / PowerOff, never interactive. The
// system bus is connected at the first call. User-interface thread only.
class LogindPower final : public PowerService
{
public:
    static constexpr int kCallTimeoutMs = 5000;

    using OpenBus = std::function<std::unique_ptr<BusConnection>()>;

    explicit LogindPower(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::System); });

    std::optional<bool> MayDo(WhenDone action) override;
    bool Do(WhenDone action) override;

private:
    BusConnection *Bus();

    OpenBus m_openBus;
    std::unique_ptr<BusConnection> m_bus;
    bool m_opened = false;
};
