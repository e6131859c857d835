#pragma once

#include "schedule/PowerService.h"

#include <chrono>
#include <string>

class LocalClock;
class ProgressReport;
class SleepInhibitor;

// How the countdown before the computer is put away is shown: by the window in its status bar
// and a notification, each with a Cancel; by the terminal program on standard error. Each call
// comes from inside PutAway's calls, on the user-interface thread.
class PutAwayHost
{
public:
    virtual ~PutAwayHost() = default;
    // The countdown stands at `secondsLeft` seconds; `text` says so.
    virtual void ShowCountdown(WhenDone action, int secondsLeft, const std::string &text) = 0;
    // The countdown is over: it ran out or was cancelled.
    virtual void EndCountdown() = 0;
    // After the countdown ran out, the computer could not be put away (the report says why).
    virtual void PutAwayFailed(WhenDone action) { static_cast<void>(action); }
};

// What is done with a job's "when done" choice once the job is done: PutAway, or nothing
// (NoPutAway). User-interface thread only.
class JobDoneAction
{
public:
    virtual ~JobDoneAction() = default;
    // The job is done (a success or a final failure) and was accepted with `action`.
    virtual void Begin(WhenDone action) = 0;
};

// Puts the computer away once a job is done, when the job was accepted with "Suspend" or "Power
// off": a countdown of 60 seconds that the user may cancel, then the power service is asked
// whether it may, and told to. Its countdown runs on the caller's one-second ticks (OnTick while
// Counting()), its seconds on the clock's steady time. User-interface thread only.
class PutAway final : public JobDoneAction
{
public:
    static constexpr std::chrono::seconds kCountdown {60};

    // Every argument must outlive this object; `power` may be nullptr (no service at all).
    PutAway(
        ProgressReport &report, PowerService *power, PutAwayHost &host, const LocalClock &clock);

    // The job is done (a success or a final failure): starts the countdown for `action`, unless
    // it is Nothing. A countdown already running starts again.
    void Begin(WhenDone action) override;
    // Looks at the time; at the countdown's end asks the power service.
    void OnTick();
    // The user cancelled the countdown; nothing happens when none runs.
    void Cancel();

    bool Counting() const { return m_action != WhenDone::Nothing; }
    // What the running countdown ends in; Nothing when none runs.
    WhenDone Action() const { return m_action; }

private:
    void Show();
    void Act();

    ProgressReport &m_report;
    PowerService *m_power;
    PutAwayHost &m_host;
    const LocalClock &m_clock;
    WhenDone m_action = WhenDone::Nothing;
    std::chrono::milliseconds m_until {0};
    int m_shownSeconds = -1;
};
