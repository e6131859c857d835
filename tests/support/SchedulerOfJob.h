#pragma once

#include "job/CNimbDoc.h"
#include "job/ProgressReport.h"
#include "remoteaccess/RemoteAccess.h"
#include "schedule/JobFormValues.h"
#include "schedule/JobScheduler.h"
#include "schedule/JobSchedulerHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeWorkerStarter.h"
#include "tests/support/MemorySettingsStore.h"

#include <string>
#include <vector>

// The form's scheduler over a job whose attempt the test runs itself (a worker on a thread of
// its own, a dial): the Cancel command and the tick that ends the job are the scheduler's own, so
// a test cancels and hangs up as the program does. The scheduler hangs up through `remoteAccess`;
// its host answers every question No; the report is the attempt's; no worker is ever started by it.
class SchedulerOfJob final : private JobSchedulerHost
{
public:
    SchedulerOfJob(CNimbDoc &job, ProgressReport &report, RemoteAccess &remoteAccess)
        : m_scheduler(job, report, m_settings, *this, m_workers, remoteAccess, m_clock)
    { }

    // "Reschedule / Cancel", as the user-interface thread runs it while the attempt goes on.
    void Cancel() { m_scheduler.OnCancelJob(); }
    // One tick of the timer: after the attempt's end, the job's end with its hang-up.
    void Tick() { m_scheduler.OnTick(); }
    // OK for `address` with " Now" ticked, and the tick that begins its first attempt; the test
    // runs the attempt itself.
    void AcceptNow(const std::string &address)
    {
        JobFormValues form;
        form.m_strAddressText = address;
        form.m_bNow = true;
        form.m_strRetriesText = "3";
        m_scheduler.OnAcceptJob(form);
        m_scheduler.OnTick();
    }

private:
    void ShowMessage(const std::string &) override { }
    bool AskYesNo(const std::string &) override { return false; }
    void RefreshForm() override { }
    bool StartTimer() override { return true; }
    void StopTimer() override { }
    void RequestExit(int) override { }
    void EnableJobBoxes(bool) override { }
    void AppendURL(ListKind, const std::string &) override { }

    std::vector<std::string> m_events;
    MemorySettingsStore m_settings;
    FakeWorkerStarter m_workers {m_events};
    FakeClock m_clock;
    JobScheduler m_scheduler;
};
