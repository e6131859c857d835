#pragma once

#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "schedule/JobScheduler.h"
#include "tests/schedule/RecordingHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeWorkerStarter.h"
#include "tests/support/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One job record and its scheduler, with a recording host that is also the report, settings in
// memory, a worker starter the test plays the worker for, and a clock the test sets.
class SchedulerTest : public testing::Test
{
protected:
    static constexpr const char *kAddress = "http://alpha/pub/f.zip"; // f.zip from alpha

    SchedulerTest() { g_bCancelRequest = 0; }
    ~SchedulerTest() override { g_bCancelRequest = 0; }

    // A job for 12:00 AM, midnight.
    static JobFormValues Form(const std::string &address = kAddress)
    {
        JobFormValues form;
        form.m_strAddressText = address;
        form.m_strHourText = "12";
        form.m_strMinuteText = "00";
        return form;
    }
    static JobFormValues NowForm(const std::string &retries = "3")
    {
        JobFormValues form = Form();
        form.m_bNow = true;
        form.m_strRetriesText = retries;
        return form;
    }

    // Accepts a " Now" job and lets the first tick start its first attempt; the events so far
    // are dropped.
    void StartNowJob(const std::string &retries = "3")
    {
        m_scheduler.OnAcceptJob(NowForm(retries));
        m_scheduler.OnTick();
        ASSERT_EQ(m_job.m_bRunning, 1);
        m_events.clear();
    }

    // What a worker leaves in the job when its attempt ends.
    void FailAttempt(int bytesWritten = 0)
    {
        m_job.m_nBytesReceived = bytesWritten;
        m_job.m_bAttemptFailed = 1;
    }
    void FailFinally()
    {
        m_job.m_bNoRetry = 1;
        m_job.m_bAttemptFailed = 1;
    }
    void Complete() { m_job.m_bRunning = 0; }

    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> taken;
        taken.swap(m_events);
        return taken;
    }

    std::vector<std::string> m_events;
    CNimbDoc m_job;
    RecordingHost m_host {m_events};
    MemorySettingsStore m_settings;
    FakeWorkerStarter m_workers {m_events};
    FakeClock m_clock;
    JobScheduler m_scheduler {
        m_job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess, m_clock};
};
