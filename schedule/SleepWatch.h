#pragma once

#include <vector>

// The computer going to sleep and waking, as the system's service tells it, and the "delay" lock
// through which the program may finish writing before it sleeps. The scheduling core holds the
// lock while a job's attempts run and looks at the signals at every tick; the platform's service
// stands behind it. User-interface thread only.
class SleepWatch
{
public:
    virtual ~SleepWatch() = default;

    // Takes the delay lock, unless it is held; false when none could be had.
    virtual bool HoldDelay() = 0;
    // Lets it go; nothing happens when none is held.
    virtual void ReleaseDelay() = 0;
    // The signals since the last call, oldest first: true, the computer is about to sleep;
    // false, it has woken. Never waits.
    virtual std::vector<bool> TakeSignals() = 0;
};
