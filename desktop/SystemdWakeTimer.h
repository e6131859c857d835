#pragma once

#include "desktop/BusConnection.h"
#include "system/LocalClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// Wakes the computer through the user's systemd: a transient timer on the user manager
// (StartTransientUnit), elapsing at a local date and time with WakeSystem=true, that starts a
// service doing nothing. Only a user manager of version 254 or later is asked: an older one lacks
// the capability an alarm timer needs, and its timer would be accepted and wake nothing. Each
// timer is named for this process ("dawnfetch-wake-PID-N.timer"), so that one a run left behind
// when it ended without disarming is known and removed. User-interface thread only.
class SystemdWakeTimer
{
public:
    static constexpr int kFirstVersion = 254;
    static constexpr int kCallTimeoutMs = 2000;
    static constexpr const char *kUnitPrefix = "dawnfetch-wake-";

    using OpenBus = std::function<std::unique_ptr<BusConnection>()>;

    // `openBus` connects to the bus the user manager is on: the user's own bus for the program.
    explicit SystemdWakeTimer(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::Session); });
    ~SystemdWakeTimer();

    SystemdWakeTimer(const SystemdWakeTimer &) = delete;
    SystemdWakeTimer &operator=(const SystemdWakeTimer &) = delete;

    // Whether the user manager answers with a version of 254 or later; asked once. The first
    // time it answers, timers that ended runs left behind are removed.
    bool Usable();

    // Arms the timer for `at`, in place of one armed before; false when the user manager is not
    // usable or refuses.
    bool Arm(const LocalClock::TimeOfDay &at);
    // Stops the armed timer; nothing happens when none is.
    void Disarm();

    // Stops the timers of ours whose process has ended.
    void RemoveLeftovers();

    // The version number at the front of the user manager's Version ("254.5-1", "v246").
    static std::optional<int> VersionNumber(const std::string &version);
    // The OnCalendar= form of a local date and time: "2026-12-26 02:29:00".
    static std::string CalendarText(const LocalClock::TimeOfDay &at);

private:
    BusConnection *Bus();

    OpenBus m_openBus;
    std::unique_ptr<BusConnection> m_bus;
    bool m_asked = false;
    bool m_usable = false;
    std::uint32_t m_nextNumber = 1;
    std::string m_armed; // the armed timer's name, empty while none is
};
