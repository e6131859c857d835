#pragma once

#include "JobFormValues.h"
#include "WorkerParam.h"

#include <cstdint>

class CNimbDoc;
class JobSchedulerHost;
class LocalClock;
class ProgressReport;
class SettingsStore;
class WorkerStarter;

// The scheduling form's commands over the one job: OK accepts a job, "Reschedule / Cancel"
// cancels it, and the one-second tick runs it from the start time to its end, with the retry
// policy. Everything here runs on the user-interface thread; the worker threads it starts
// report back only through the job's flags and the progress report.
//
// No worker is alive when OK accepts a job. A cancelled attempt's worker may go on for a moment
// after the cancel, still reading the job's texts and able to write its flags, so OK refuses
// with "Download in progress" until it has returned, and then clears whatever outcome it left
// behind.
class JobScheduler
{
public:
    // Every argument must outlive the scheduler; `job` and `report` must also outlive every
    // worker started through `workers`.
    JobScheduler(CNimbDoc &job, ProgressReport &report, SettingsStore &settings,
        JobSchedulerHost &host, WorkerStarter &workers, const LocalClock &clock);

    JobScheduler(const JobScheduler &) = delete;
    JobScheduler &operator=(const JobScheduler &) = delete;

    // OK: `form` holds the values just taken from the form's boxes. A refusal shows its message
    // and leaves the timer and the boxes as they were.
    void OnAcceptJob(const JobFormValues &form);
    // "Reschedule / Cancel", in any state: the next tick reports the cancel and ends the job.
    void OnCancelJob();
    // One expiry of the one-second timer; call it only while the timer runs.
    void OnTick();

    // The form's values as of the last OK, accepted or not; a failed or cancelled job saves
    // this address text.
    const JobFormValues &FormValues() const { return m_form; }

private:
    void CopyProxySettings();
    bool StartTimeReached() const;
    void StartFirstAttempt();
    void StartRetry();
    void StartWorker(std::int16_t delaySeconds);
    void FinishSucceeded();
    void FinishCancelled();
    void FinishFailed();
    void HangUp();

    CNimbDoc &m_job;
    ProgressReport &m_report;
    SettingsStore &m_settings;
    JobSchedulerHost &m_host;
    WorkerStarter &m_workers;
    const LocalClock &m_clock;
    JobFormValues m_form;
    WorkerParam m_workerParam;
};
