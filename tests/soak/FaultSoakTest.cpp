// The scheduling core with real workers, run through many jobs back to back against scripted
// servers whose faults are drawn at random from a seed the run prints. The tick is driven
// directly, and the worker's limits are short, so the soak takes seconds, not hours.
//
// DAWNFETCH_SOAK_JOBS sets the number of jobs (1000 unless told), DAWNFETCH_SOAK_SEED the seed.

#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "schedule/JobScheduler.h"
#include "schedule/ReportList.h"
#include "schedule/SchedulingTexts.h"
#include "schedule/ThreadWorkerStarter.h"
#include "tests/schedule/RecordingHost.h"
#include "tests/soak/SoakJob.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRemoteAccess.h"
#include "tests/support/Files.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/TempDir.h"
#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/DownloadWorker.h"
#include "transfer/net/AttemptState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ending = SoakJob::Ending;

constexpr std::uint32_t kDefaultSeed = 20240611;
constexpr std::size_t kDefaultJobs = 1000;
// No job may take longer than this; one that does has hung.
constexpr auto kJobDeadline = 30s;

std::uint64_t FromEnvironment(const char *name, std::uint64_t fallback)
{
    const char *text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::size_t CountEntries(const char *folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// The descriptors open now, not counting the one that lists them.
std::size_t OpenDescriptors()
{
    return CountEntries("/proc/self/fd") - 1;
}

std::size_t Threads()
{
    return CountEntries("/proc/self/task");
}

// Waits until no worker is alive; false when one outlives the deadline.
bool WaitForWorkers(const WorkerStarter &workers)
{
    const auto start = Clock::now();
    while (workers.IsWorkerAlive()) {
        if (Clock::now() - start > kJobDeadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

const char *EndingName(Ending ending)
{
    switch (ending) {
    case Ending::Success:
        return "success";
    case Ending::Failure:
        return "final failure";
    case Ending::Cancel:
        return "cancel";
    }
    return "?";
}

class FaultSoak : public testing::Test
{
protected:
    FaultSoak()
    {
        std::filesystem::create_directory(m_desktop);
        m_job.SetDesktopDir(m_desktop.c_str());
        m_settings.WriteString("Dawnfetch", "isDialUp", "NO");
        // The faults' FTP scripts connect back to the client, as in active mode.
        m_settings.WriteString("Dawnfetch", "UseActiveFTP", "YES");
        WorkerTimings &timings = m_environment.timings;
        timings.waitSlice = 5ms;
        timings.delayStep = 1ms; // a retry waits 60 of them
        g_bCancelRequest = 0;
    }
    ~FaultSoak() override { g_bCancelRequest = 0; }

    bool TimerStopped() const
    {
        return std::find(m_events.begin(), m_events.end(), "stop timer") != m_events.end();
    }

    // Runs one job from OK to its ending tick, then checks its lines and its file: exactly one
    // ending line, the one its fault calls for; the worker's failure line; a retry only where
    // one is due; a successful file byte for byte.
    void RunJob(const SoakJob &soakJob, JobScheduler &scheduler, WorkerStarter &workers);

    TempDir m_dir;
    std::string m_desktop = m_dir.File("Desktop");
    std::vector<std::string> m_events;
    RecordingHost m_host {m_events};
    ReportList m_report;
    MemorySettingsStore m_settings;
    FakeRemoteAccess m_dialUp;
    FakeClock m_clock;
    CNimbDoc m_job;
    WorkerEnvironment m_environment {m_settings, m_dialUp, {}};
    std::map<std::string, std::size_t> m_endings; // by kind, for the summary
};

void FaultSoak::RunJob(const SoakJob &soakJob, JobScheduler &scheduler, WorkerStarter &workers)
{
    SCOPED_TRACE(
        soakJob.fileName + ": " + (soakJob.ftp ? "ftp, " : "http, ") + FaultName(soakJob.fault));

    // The previous job's worker may still be on its way out after a cancel.
    ASSERT_TRUE(WaitForWorkers(workers)) << "the last worker never returned";

    std::unique_ptr<ScriptedServer> server;
    int port = 0;
    if (soakJob.scripts.empty()) {
        port = FindFreePort("127.0.0.1");
    } else {
        server = std::make_unique<ScriptedServer>(soakJob.scripts);
        port = server->Port();
    }
    m_environment.timings.inactivityLimit = soakJob.inactivityLimit;

    JobFormValues form;
    form.m_bNow = true;
    form.m_strRetriesText = soakJob.retries;
    form.m_strAddressText = soakJob.ftp
        ? "ftp://127.0.0.1/" + soakJob.fileName
        : "http://127.0.0.1:" + std::to_string(port) + "/" + soakJob.fileName;
    m_events.clear();
    const std::size_t firstLine = m_report.Lines().size();
    scheduler.OnAcceptJob(form);
    ASSERT_EQ(m_events, (std::vector<std::string> {"start timer", "disable boxes"}));
    // An ftp:// address always means port 21; the scripted server listens elsewhere.
    if (soakJob.ftp)
        m_job.m_nPort = port;

    const auto accepted = Clock::now();
    bool cancelled = false;
    while (!TimerStopped()) {
        ASSERT_LT(Clock::now() - accepted, kJobDeadline) << "the job never ended";
        if (soakJob.cancelAfter && !cancelled && Clock::now() - accepted >= *soakJob.cancelAfter) {
            scheduler.OnCancelJob();
            cancelled = true;
        }
        // A failed attempt's worker closes its file after it has set its outcome, and the
        // retry it brings about begins with a wait of 60 seconds that keeps the two workers
        // apart; here the wait is 60 ms, so the tick that starts the retry waits for the
        // failed worker's return instead.
        if (m_job.m_bAttemptFailed) {
            ASSERT_TRUE(WaitForWorkers(workers)) << "the failed worker never returned";
        }
        scheduler.OnTick();
        if (!TimerStopped())
            std::this_thread::sleep_for(1ms);
    }

    const Ending expected = cancelled ? Ending::Cancel : soakJob.ending;
    const std::string &name = soakJob.fileName;
    const std::string host = "127.0.0.1";
    const std::vector<std::string> all = m_report.Lines();
    const std::vector<std::string> lines(
        all.begin() + static_cast<std::ptrdiff_t>(firstLine), all.end());
    const std::map<Ending, std::string> endingLines {
        {Ending::Success, SchedulingTexts::SuccessLine(name, host)},
        {Ending::Failure, SchedulingTexts::FinalFailureLine(name, host)},
        {Ending::Cancel, SchedulingTexts::CancelLine(name, host)},
    };
    for (const auto &[ending, line] : endingLines) {
        const auto count = std::count(lines.begin(), lines.end(), line);
        EXPECT_EQ(count, ending == expected ? 1 : 0) << EndingName(ending) << "\n"
                                                     << testing::PrintToString(lines);
    }
    ++m_endings[EndingName(expected)];

    if (!cancelled && !soakJob.failure.empty()) {
        const std::string failureLine = name + " from " + host + ": " + soakJob.failure;
        EXPECT_NE(std::find(lines.begin(), lines.end(), failureLine), lines.end())
            << failureLine << "\n"
            << testing::PrintToString(lines);
    }
    if (!cancelled) {
        const std::string retryLine = SchedulingTexts::RetryLine(name, host, kRetryDelaySeconds, 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), retryLine), soakJob.retried ? 1 : 0)
            << testing::PrintToString(lines);
    }

    const std::filesystem::path file = std::filesystem::path(m_desktop) / name;
    if (expected == Ending::Success) {
        EXPECT_EQ(ReadFileText(file), soakJob.body) << "the download differs from its source";
    }
    // A cancelled worker may still hold the file for a moment: it goes before the next job.
    if (expected != Ending::Cancel)
        std::filesystem::remove(file);
}

TEST_F(FaultSoak, EveryJobEndsCleanlyWhateverTheServersDo)
{
    const auto seed =
        static_cast<std::uint32_t>(FromEnvironment("DAWNFETCH_SOAK_SEED", kDefaultSeed));
    const std::size_t jobs = FromEnvironment("DAWNFETCH_SOAK_JOBS", kDefaultJobs);
    std::cout << "Fault soak: " << jobs << " jobs, seed " << seed
              << " (DAWNFETCH_SOAK_SEED=" << seed << " repeats it)" << std::endl;

    // ThreadSanitizer starts a thread of its own along with the process's second thread: let
    // that happen before the count.
    std::thread([] {}).join();
    const std::size_t descriptorsBefore = OpenDescriptors();
    const std::size_t threadsBefore = Threads();
    const auto started = Clock::now();
    std::mt19937 random(seed);
    std::map<std::string, std::size_t> faults;
    {
        ThreadWorkerStarter workers(
            [this](WorkerParam *param) { DownloadWorker(param, m_environment); });
        JobScheduler scheduler(
            m_job, m_report, m_settings, m_host, workers, m_host.remoteAccess, m_clock);
        for (std::size_t index = 0; index < jobs && !HasFatalFailure(); ++index) {
            const SoakJob soakJob = DrawSoakJob(random, index);
            ++faults[std::string(soakJob.ftp ? "ftp " : "http ") + FaultName(soakJob.fault)];
            RunJob(soakJob, scheduler, workers);
            if (HasFailure()) {
                ADD_FAILURE() << "stopped at job " << index << " of seed " << seed;
                break;
            }
        }
        // Every worker returns; the starter waits for them as it goes.
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    EXPECT_EQ(Threads(), threadsBefore) << "a thread was left running";
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "a descriptor was left open";
    EXPECT_EQ(g_pDownloadFile.load(), nullptr) << "a download file was left open";

    // Each job has exactly one ending line, and no line ends a job twice.
    std::map<std::string, std::size_t> endingsByFile;
    for (const std::string &line : m_report.Lines()) {
        for (const std::string prefix :
            {"Successful download of ", "Failed to download ", "Download canceled for "}) {
            if (line.starts_with(prefix))
                ++endingsByFile[line.substr(
                    prefix.size(), line.find(' ', prefix.size()) - prefix.size())];
        }
    }
    EXPECT_EQ(endingsByFile.size(), jobs);
    for (const auto &[file, count] : endingsByFile)
        EXPECT_EQ(count, 1u) << file;

    std::cout << "Fault soak: " << jobs << " jobs in " << seconds << " s.";
    for (const auto &[fault, count] : faults)
        std::cout << " " << fault << ": " << count << ";";
    std::cout << " Endings:";
    for (const auto &[ending, count] : m_endings)
        std::cout << " " << ending << " " << count << ";";
    std::cout << std::endl;
}

} // namespace
