#pragma once

#include "job/JobRequest.h"
#include "job/WorkerParam.h"
#include "schedule/JobFormValues.h"
#include "schedule/JobSchedulerHost.h"
#include "schedule/NoServices.h"
#include "system/LocalClock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class CNimbDoc;
class ProgressReport;
class RemoteAccess;
class SettingsStore;
class WorkerStarter;

// The night's services a scheduler works with, and the jobs that follow. A program without one
// of them leaves it to its default, one that does nothing: no sleep lock is held (and none is
// missed), nothing wakes the computer and nothing is said of a wake-up, the computer's sleep is
// not looked at, a job's "when done" choice does nothing, and no job follows. Each must outlive
// the scheduler.
struct SchedulerServices
{
    SleepInhibitor &sleepLock = NoSleepLock();
    WakeUpAlarm &wakeUp = NoWakeUp();
    JobDoneAction &putAway = NoPutAway();
    SleepWatch &sleepWatch = NoSleepWatch();
    JobSequence &sequence = NoJobSequence();
};

// The scheduling form's commands over the one job: OK accepts a job, "Reschedule / Cancel"
// cancels it, and the one-second tick runs it from the start time to its end, with the retry
// policy. Everything here runs on the user-interface thread; the worker threads it starts
// report back only through the job's flags and the progress report.
//
// No worker is alive when OK accepts a job. A cancelled attempt's worker may go on for a moment
// after the cancel, still reading the job's texts and able to write its flags, so OK refuses
// with "Download in progress" until it has returned, and then clears whatever outcome it left
// behind.
//
// From an accepted OK to the job's end (success, final failure, cancel, or the scheduler's own
// end with the program) the scheduler holds the sleep lock. A start
// minute that passes between two ticks of a waiting job, as while the computer slept, starts
// the first attempt at the later tick. A job accepted for later arms the wake-up for a minute
// before the start time, and the report says how the computer wakes; the job's end or its cancel
// disarms it. After a success or a final failure of a job accepted with "Suspend" or "Power off"
// the computer is put away (PutAway), once the locks are let go; never after a cancel.
//
// From a job's first attempt to its end the scheduler holds the sleep watch's delay lock. When
// the computer is about to sleep during an attempt, the attempt writes its part file out and the
// lock goes, so that the computer may sleep; on waking the lock is taken again, and an attempt
// that then receives nothing ends saying the computer slept, followed at once by one that
// resumes, with no retry spent.
class JobScheduler
{
public:
    // When the running attempt's worker was started, on the clock's steady time, and the wait
    // before a retry it began with (0 for a job's first attempt).
    struct AttemptStart
    {
        std::chrono::milliseconds at {0};
        std::int16_t delaySeconds = 0;
    };

    // How long an attempt may take to write its part file out before the computer sleeps; logind
    // waits at most 5 seconds by default.
    static constexpr std::chrono::milliseconds kWriteOutWait {3000};

    // Every argument must outlive the scheduler; `job` and `report` must also outlive every
    // worker started through `workers`. A link the program dialled is hung up through
    // `remoteAccess`.
    JobScheduler(CNimbDoc &job, ProgressReport &report, SettingsStore &settings,
        JobSchedulerHost &host, WorkerStarter &workers, RemoteAccess &remoteAccess,
        const LocalClock &clock, SchedulerServices services = {});
    // Lets go of the sleep lock and disarms the wake-up.
    ~JobScheduler();

    JobScheduler(const JobScheduler &) = delete;
    JobScheduler &operator=(const JobScheduler &) = delete;

    // OK: `form` holds the values just taken from the form's boxes, read as ReadJobForm reads
    // them once no job is under way. A refusal shows its message and leaves the timer and the
    // boxes as they were.
    void OnAcceptJob(const JobFormValues &form);
    // A job asked for without the form's text (a list entry): checked and accepted as OK checks
    // and accepts the form's request; a start that is not now needs a time a clock shows.
    void OnAcceptJob(const JobRequest &request);
    // "Reschedule / Cancel", in any state: the next tick reports the cancel and ends the job.
    void OnCancelJob();
    // Takes back a job that waits for its start time and has made no attempt, leaving no trace
    // in the report: the timer stops, the boxes come back, the sleep lock goes. The download
    // list does this to give the job in the form another start. False, changing nothing, for a
    // job in any other state.
    bool WithdrawWaitingJob();
    // Takes back the accepted job without ending it, as the list's night does at its stop time
    // and when the connection turns metered: a running attempt is cancelled (its worker keeps
    // the part file as it lets go of it), nothing is said, no outcome is given and nothing is
    // put away; the timer stops, the boxes come back, the locks go and the wake-up is disarmed.
    // The attempts made so far stay in the job's m_nAttempt for the caller to read. False,
    // changing nothing, when no job is accepted.
    bool PutBackJob();
    // One expiry of the one-second timer; call it only while the timer runs.
    void OnTick();

    // The address as of the last OK, accepted or not; a failed or cancelled job saves this text.
    const std::string &LastAddress() const { return m_address; }
    // The request of the last OK that got past the checks of the state and the start time;
    // meaningful while its job waits or runs.
    const JobRequest &Request() const { return m_request; }
    // What the computer does once the accepted job is done, while one is accepted.
    WhenDone AcceptedWhenDone() const { return m_whenDone; }

    // The start of the last attempt; none before a job's first attempt. Meaningful while the
    // job's m_bRunning is 1.
    const std::optional<AttemptStart> &LastAttemptStart() const { return m_lastAttemptStart; }
    // What the computer's sleep asks of the running attempt; every attempt gets this set.
    const AttemptSignals &Signals() const { return m_signals; }
    // Whether the one-second timer runs as the scheduler last started or stopped it.
    bool TimerRunning() const { return m_timerRunning; }

private:
    // Shows why no job may be accepted now (one waits or runs, or its worker winds down).
    bool RefusedWhileBusy();
    void Accept(const JobRequest &request);
    void CopyProxySettings();
    void WaitForStartTime();
    void StartFirstAttempt();
    // Adds the retry line and starts the next attempt after `delaySeconds`.
    void StartRetry(std::int16_t delaySeconds);
    void StartWorker(std::int16_t delaySeconds);
    // The three ends of a job. Each says its line, sets the attempt count back to 0, hangs up
    // the own link, enables the job's boxes, stops the timer and ends the job (EndJob); the
    // differences, which the hosts see, are said at each.
    void FinishSucceeded();
    void FinishCancelled();
    void FinishFailed();
    bool HoldSleepLock(const std::string &why);
    void ReleaseSleepLock();
    // A dialled link is hung up as a job ends, unless the host keeps it for the next job.
    void HangUpAtJobEnd();
    bool StartTimer();
    void StopTimer();
    void ArmWakeUp();
    void LookAtSleep();
    void HoldDelayLock();
    void ReleaseDelayLock();
    void DisarmWakeUp();
    void EndJob(JobOutcome outcome, const std::string &line);

    CNimbDoc &m_job;
    ProgressReport &m_report;
    SettingsStore &m_settings;
    JobSchedulerHost &m_host;
    WorkerStarter &m_workers;
    RemoteAccess &m_remoteAccess;
    const LocalClock &m_clock;
    SleepInhibitor &m_sleepLock;
    WakeUpAlarm &m_wakeUp;
    JobDoneAction &m_putAway;
    SleepWatch &m_sleepWatch;
    JobSequence &m_sequence;
    bool m_timerRunning = false;
    bool m_delayHeld = false;
    // When the running attempt was asked to write its part file out before the computer sleeps.
    std::optional<std::chrono::milliseconds> m_writeOutAsked;
    // What the computer does once the accepted job is done.
    WhenDone m_whenDone = WhenDone::Nothing;
    // The choice of a job that more jobs followed at once, kept for the last of them.
    WhenDone m_pendingWhenDone = WhenDone::Nothing;
    std::string m_address;
    JobRequest m_request;
    WorkerParam m_workerParam;
    // What the computer's sleep asks of the running attempt (LookAtSleep).
    AttemptSignals m_signals;
    // The clock at the last tick of the waiting job; none before its first tick.
    std::optional<LocalClock::TimeOfDay> m_previousWaitTick;
    std::optional<AttemptStart> m_lastAttemptStart;
    bool m_sleepLockHeld = false;
    bool m_wakeUpArmed = false;
    std::string m_sleepReason; // what the lock held says
};
