#pragma once

#include <string>

// Keeps the computer from going to sleep while a job is scheduled or under way. The scheduling
// core holds it from an accepted OK to the job's end; the platform's service stands behind it.
// User-interface thread only.
class SleepInhibitor
{
public:
    virtual ~SleepInhibitor() = default;

    // Holds the lock, saying `why` to whoever lists the locks, in place of one already held (the
    // new one is taken before the old one goes). False when no lock could be had; one already
    // held is then kept. Never waits long.
    virtual bool Hold(const std::string &why) = 0;

    // Lets the computer sleep again; nothing happens when no lock is held.
    virtual void Release() = 0;
};
