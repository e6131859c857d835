#pragma once

#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "schedule/DownloadListFile.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobScheduler.h"
#include "tests/schedule/RecordingHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeWorkerStarter.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The download list over one job record and its scheduler: a recording host that is also the
// report, a worker starter the test plays the worker for, a clock the test sets, and the list's
// file in a folder of the test's own. Restart() makes the runner and the scheduler afresh, as
// the program's next start does, over the same file.
class ListTest : public testing::Test
{
protected:
    static constexpr const char *kAlpha = "http://alpha/a.zip";
    static constexpr const char *kBeta = "http://beta/b.zip";
    static constexpr const char *kGamma = "http://gamma/c.zip";

    ListTest()
    {
        g_bCancelRequest = 0;
        m_clock.Set(1, 0);
        Restart();
    }
    ~ListTest() override { g_bCancelRequest = 0; }

    void Restart()
    {
        m_scheduler = nullptr;
        m_runner.reset();
        m_file = std::make_unique<DownloadListFile>(
            m_folder.File(DownloadListFile::kFileName), m_settings);
        m_runner = std::make_unique<DownloadListRunner>(m_job, m_host, m_host, m_workers, m_clock,
            ListScheduling {m_settings, m_host.remoteAccess}, m_file.get(), m_hooks);
        m_scheduler = &m_runner->Scheduler();
    }

    static JobFormValues At(const std::string &address, const std::string &hour,
        const std::string &minute, int amPm, const std::string &retries = "3")
    {
        JobFormValues form;
        form.m_strAddressText = address;
        form.m_strHourText = hour;
        form.m_strMinuteText = minute;
        form.m_nAmPm = amPm;
        form.m_strRetriesText = retries;
        return form;
    }
    static JobFormValues Now(const std::string &address, const std::string &retries = "3")
    {
        JobFormValues form;
        form.m_strAddressText = address;
        form.m_bNow = true;
        form.m_strRetriesText = retries;
        return form;
    }

    // What a worker leaves in the job when its attempt ends.
    void Complete() { m_job.m_bRunning = 0; }
    void FailAttempt() { m_job.m_bAttemptFailed = 1; }
    void FailFinally()
    {
        m_job.m_bNoRetry = 1;
        m_job.m_bAttemptFailed = 1;
    }

    std::vector<EntryState> EntryStates() const
    {
        std::vector<EntryState> states;
        for (const ListEntry &entry : m_runner->List().entries)
            states.push_back(entry.state);
        return states;
    }
    std::vector<std::string> EntryAddresses() const
    {
        std::vector<std::string> addresses;
        for (const ListEntry &entry : m_runner->List().entries)
            addresses.push_back(entry.address);
        return addresses;
    }
    // The events that begin with `prefix`, in order.
    std::vector<std::string> EventsOf(const std::string &prefix) const
    {
        std::vector<std::string> found;
        for (const std::string &event : m_events) {
            if (event.starts_with(prefix))
                found.push_back(event);
        }
        return found;
    }
    DownloadList FileList()
    {
        DownloadListFile file(m_folder.File(DownloadListFile::kFileName), m_settings);
        return file.Load().list;
    }

    TempDir m_folder;
    std::vector<std::string> m_events;
    // What the next Restart gives the runner.
    DownloadListHooks m_hooks;
    CNimbDoc m_job;
    RecordingHost m_host {m_events};
    MemorySettingsStore m_settings;
    FakeWorkerStarter m_workers {m_events};
    FakeClock m_clock;
    std::unique_ptr<DownloadListFile> m_file;
    std::unique_ptr<DownloadListRunner> m_runner;
    // The runner's own.
    const JobScheduler *m_scheduler = nullptr;
};
