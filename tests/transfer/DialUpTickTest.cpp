// The dial-up link across a whole job: the scheduler's tick with real workers, dialling through
// pppd (a stand-in script), against servers of the test's own.

#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "schedule/JobScheduler.h"
#include "schedule/JobSchedulerHost.h"
#include "schedule/ReportList.h"
#include "schedule/ThreadWorkerStarter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakePppd.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempDir.h"
#include "tests/support/servers/ScriptedServer.h"
#include "transfer/DownloadWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A host that answers every question No.
class DialUpHost final : public JobSchedulerHost
{
public:
    void ShowMessage(const std::string &) override { }
    bool AskYesNo(const std::string &) override { return false; }
    void RefreshForm() override { }
    bool StartTimer() override { return m_bTimerRunning = true; }
    void StopTimer() override { m_bTimerRunning = false; }
    void RequestExit(int) override { }
    void EnableJobBoxes(bool) override { }
    void AppendURL(ListKind, const std::string &) override { }

    bool m_bTimerRunning = false;
};

class DialUpThroughTheTick : public testing::Test
{
protected:
    DialUpThroughTheTick()
    {
        g_bCancelRequest = 0;
        std::filesystem::create_directory(m_desktop.Path() / "Desktop");
        m_job.SetDesktopDir((m_desktop.Path() / "Desktop").c_str());
        m_pppd.AddPeer("isp", "user ann\n");
        m_pppd.SetBehaviour("up ppp0");
        m_settings.WriteString("Dawnfetch", "isDialUp", "YES");
        m_settings.WriteString("Dawnfetch", "Connection", "isp");
        m_settings.WriteString("Dawnfetch", "UserName", "ann");
        m_settings.WriteProtectedString("Dawnfetch", "Password", "secret");
        m_environment.timings.delayStep = 5ms; // the 60-second wait before a retry: 0.3 s
        m_environment.timings.waitSlice = 20ms;
    }

    // Ticks until the job is over.
    void RunJob(const std::string &address, const std::string &retries)
    {
        JobFormValues form;
        form.m_strAddressText = address;
        form.m_bNow = true;
        form.m_strRetriesText = retries;
        m_scheduler.OnAcceptJob(form);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (m_host.m_bTimerRunning && std::chrono::steady_clock::now() < deadline) {
            m_scheduler.OnTick();
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_FALSE(m_host.m_bTimerRunning) << "the job did not end";
        ASSERT_TRUE(m_workers.WaitForAll(5s));
    }

    std::size_t Count(const std::string &line) const
    {
        const auto lines = m_report.Lines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    FakePppd m_pppd;
    PppdRemoteAccess m_remoteAccess {m_pppd.Paths(), 200ms};
    MemorySettingsStore m_settings;
    TempDir m_desktop;
    CNimbDoc m_job;
    ReportList m_report;
    WorkerEnvironment m_environment {m_settings, m_remoteAccess, {}};
    ThreadWorkerStarter m_workers {
        [this](WorkerParam *param) { DownloadWorker(param, m_environment); }};
    DialUpHost m_host;
    FakeClock m_clock;
    JobScheduler m_scheduler {
        m_job, m_report, m_settings, m_host, m_workers, m_remoteAccess, m_clock};
};

std::string ClosedPortAddress()
{
    ScriptedServer gone({ScriptStep::Close()});
    return "http://127.0.0.1:" + std::to_string(gone.Port()) + "/f.zip";
}

TEST_F(DialUpThroughTheTick, PoorConnectionDropsTheLineAndTheNextAttemptRedials)
{
    // Nothing listens: every attempt fails without a byte.
    RunJob(ClosedPortAddress(), "3");

    EXPECT_EQ(
        Count(
            "Poor internet connection detected.  Will disconnect now and redial after 60 seconds"),
        1u);
    // Attempt 1 dials, 2 uses the line, 3 redials after the drop, 4 uses it again.
    EXPECT_EQ(Count("Dialing the number"), 2u);
    EXPECT_EQ(m_pppd.Runs(), 2);
    // Dropped by the poor-connection rule, then at the final failure.
    EXPECT_EQ(m_pppd.HungUp(), (std::vector<std::string> {"ppp0", "ppp0"}));
    EXPECT_EQ(m_job.m_bDialed, 0);
    EXPECT_EQ(Count("Failed to download f.zip from 127.0.0.1"), 1u);
}

TEST_F(DialUpThroughTheTick, SuccessHangsUpTheLineTheProgramDialled)
{
    ScriptedServer server(
        {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nfile")});
    RunJob("http://127.0.0.1:" + std::to_string(server.Port()) + "/f.zip", "3");
    EXPECT_EQ(
        Count("Successful download of f.zip from 127.0.0.1. You will find it on your Desktop"), 1u);
    EXPECT_EQ(m_pppd.HungUp(), std::vector<std::string> {"ppp0"});
}

TEST_F(DialUpThroughTheTick, CancelHangsUpTheLine)
{
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::StaySilent()});
    JobFormValues form;
    form.m_strAddressText = "http://127.0.0.1:" + std::to_string(server.Port()) + "/f.zip";
    form.m_bNow = true;
    m_scheduler.OnAcceptJob(form);
    m_scheduler.OnTick();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (m_job.m_bDialed == 0 || m_job.m_hRasConn == kNoRasConn) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(100ms);
    m_scheduler.OnCancelJob();
    m_scheduler.OnTick();
    EXPECT_FALSE(m_host.m_bTimerRunning);
    ASSERT_TRUE(m_workers.WaitForAll(5s));
    EXPECT_EQ(m_pppd.HungUp(), std::vector<std::string> {"ppp0"});
    EXPECT_EQ(Count("Download canceled for f.zip from 127.0.0.1"), 1u);
}

TEST_F(DialUpThroughTheTick, ALineTheProgramDidNotDialIsNeverHungUp)
{
    m_pppd.StartForeignLink("theirs", "ppp7");
    RunJob(ClosedPortAddress(), "1");
    EXPECT_EQ(Count("Dialing the number"), 0u);
    EXPECT_EQ(m_pppd.Runs(), 0);
    EXPECT_TRUE(m_pppd.HungUp().empty());
}

} // namespace
