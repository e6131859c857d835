#pragma once

#include "desktop/SystemdWakeTimer.h"
#include "desktop/wakealarm/WakeAlarmHelper.h"
#include "schedule/WakeUpAlarm.h"

#include <ctime>
#include <optional>

// The program's wake-up: a timer of the user's systemd where its version can wake the system,
// else the wake-up helper's alarm timer, else none. User-interface thread only.
class DesktopWakeUp final : public WakeUpAlarm
{
public:
    DesktopWakeUp(SystemdWakeTimer &systemd, WakeAlarmHelper &helper);
    ~DesktopWakeUp() override;

    DesktopWakeUp(const DesktopWakeUp &) = delete;
    DesktopWakeUp &operator=(const DesktopWakeUp &) = delete;

    Way Arm(const LocalClock::TimeOfDay &at) override;
    void Disarm() override;

    // The moment a local date and time stands for; none where the calendar can't say.
    static std::optional<std::time_t> LocalMoment(const LocalClock::TimeOfDay &at);

private:
    SystemdWakeTimer &m_systemd;
    WakeAlarmHelper &m_helper;
};
