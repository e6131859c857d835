#pragma once

#include "desktop/BusConnection.h"
#include "schedule/SessionIdle.h"

#include <functional>
#include <memory>

// logind's IdleHint on the caller's own session (GetSession("auto")), over the system bus,
// connected at the first call; the session's object is asked for again after a failed call.
// The thread that made it.
class LogindSessionIdle final : public SessionIdle
{
public:
    static constexpr int kCallTimeoutMs = 2000;

    using OpenBus = std::function<std::unique_ptr<BusConnection>()>;

    explicit LogindSessionIdle(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::System); });

    std::optional<bool> Idle() override;

private:
    OpenBus m_openBus;
    std::unique_ptr<BusConnection> m_bus;
    bool m_opened = false;
    std::string m_sessionPath; // empty until logind has named it
};
