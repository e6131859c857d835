#pragma once

#include "desktop/BusConnection.h"
#include "schedule/SleepWatch.h"

#include <functional>
#include <memory>

// logind's side of the computer's sleep: its "delay" lock on "sleep" (Inhibit with mode
// "delay"), which holds a suspend back for a moment, at most logind's InhibitDelayMaxSec, while
// the program writes out what it must; and its PrepareForSleep signal, true before the computer
// sleeps and false once it woke. The system bus is connected at the first HoldDelay, and the
// signal listened to from then on. User-interface thread only.
class LogindSleepWatch final : public SleepWatch
{
public:
    static constexpr int kCallTimeoutMs = 2000;

    using OpenBus = std::function<std::unique_ptr<BusConnection>()>;

    explicit LogindSleepWatch(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::System); });

    bool HoldDelay() override;
    void ReleaseDelay() override;
    std::vector<bool> TakeSignals() override;

private:
    OpenBus m_openBus;
    std::unique_ptr<BusConnection> m_bus;
    bool m_opened = false;
    BusFd m_lock;
};
