#pragma once

#include "desktop/BusConnection.h"
#include "schedule/SleepInhibitor.h"

#include <functional>
#include <memory>

// The sleep lock of systemd-logind: Inhibit("sleep", "Dawnfetch", why, "block") on its Manager
// object. The lock lasts as long as the descriptor logind hands back stays open. The system bus
// is looked for at the first Hold, not before, and once only. Where no logind answers (no system
// bus, a container, another init) Hold is false at once, or after at most kCallTimeoutMs for a bus
// that does not answer. User-interface thread only.
class LogindSleepInhibitor final : public SleepInhibitor
{
public:
    static constexpr int kCallTimeoutMs = 2000;

    using OpenBus = std::function<std::unique_ptr<BusConnection>()>;

    // `openBus` connects to the bus logind is on: the system bus for the program.
    explicit LogindSleepInhibitor(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::System); });
    ~LogindSleepInhibitor() override;

    LogindSleepInhibitor(const LogindSleepInhibitor &) = delete;
    LogindSleepInhibitor &operator=(const LogindSleepInhibitor &) = delete;

    bool Hold(const std::string &why) override;
    void Release() override;

private:
    OpenBus m_openBus;
    std::unique_ptr<BusConnection> m_bus; // connected at the first Hold
    bool m_opened = false;
    BusFd m_lock; // invalid while no lock is held
};
