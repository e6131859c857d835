#pragma once

#include "system/LocalClock.h"

// Wakes the computer from suspend for a job's start time. The scheduling core arms it when a job
// is accepted for later and disarms it when the job ends or is cancelled; the platform's service
// stands behind it. User-interface thread only.
class WakeUpAlarm
{
public:
    // How the wake-up was armed.
    enum class Way {
        None, // it could not be: the computer will not wake by itself
        SystemdTimer, // a timer of the user's systemd that wakes the system
        Helper, // the wake-up helper's alarm timer
    };

    virtual ~WakeUpAlarm() = default;

    // Arms a wake-up at the local date and time `at` (its day, hour and minute), in place of one
    // armed before. Never waits long.
    virtual Way Arm(const LocalClock::TimeOfDay &at) = 0;

    // Disarms it; nothing happens when none is armed.
    virtual void Disarm() = 0;
    // True for a program's stand-in where it has no wake-up at all (NoWakeUp): it is never armed,
    // and neither the clock is read nor anything said for it.
    virtual bool ArmsNothing() const { return false; }
};
