#include "app/cli/TerminalRun.h"

#include "app/cli/AddressRun.h"
#include "app/cli/ProgressLine.h"
#include "app/cli/TerminalHost.h"
#include "app/cli/TerminalOptions.h"
#include "app/cli/WorkerReturns.h"
#include "desktop/NightServices.h"
#include "digest/evp/EvpDigestEngine.h"
#include "job/CNimbDoc.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobScheduler.h"
#include "schedule/JobStatusText.h"
#include "schedule/ReportList.h"
#include "schedule/ThreadWorkerStarter.h"
#include "settings/FileSettingsStore.h"
#include "settings/UserFolders.h"
#include "system/SystemClock.h"
#include "transfer/DownloadWorker.h"
#include "transfer/WorkerEnvironment.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace {

// How long the program waits, after the last tick, for a worker still letting go of its file.
constexpr std::chrono::seconds kWorkerEndLimit {10};

} // namespace

int RunDownloads(
    const TerminalOptions &options, WorkerReturns &returns, volatile std::sig_atomic_t &stopSignal)
{
    FileSettingsStore settings;
    PppdRemoteAccess remoteAccess;
    CNimbDoc job;
    FailureMessages failures;
    // On a terminal, how the download is going shows under the report.
    ProgressLine progress(
        ProgressLine::StandardErrorTerminal(), ProgressLine::StandardErrorColumns);
    ReportList report([&job, &failures, &progress](const std::string &line) {
        progress.WriteLine(std::cout, line);
        // The job's texts are written only while no attempt is under way.
        failures.Note(job.m_strAddress, job.m_strFileName, job.m_strHost, line);
    });
    job.SetDesktopDir(UserDesktopFolder().c_str());

    NightServices night;
    WorkerEnvironment environment {settings, remoteAccess, {}, {}, &night.network};
    EvpDigestEngine digestEngine;
    environment.digests = &digestEngine;
    TerminalHost host(settings, options.saveFailed, progress);
    SystemClock clock;
    // --then: the computer is put away once the job is done.
    PutAway putAway(report, &night.power, host, clock);
    int exitCode = kExitSuccess;
    {
        // The loop hears of a worker's return once it is counted out, so that the next entry
        // may start at that tick.
        ThreadWorkerStarter workers(
            [&environment](WorkerParam *param) { DownloadWorker(param, environment); },
            [&returns] { returns.Notify(); });
        // The addresses are a list of their own, never the window's: it is not kept.
        DownloadListRunner list(job, report, host, workers, clock, nullptr);
        // --then: as in the window, the scheduler starts the countdown once the last download
        // has succeeded or failed for good, never after a cancel.
        JobScheduler scheduler(job, report, settings, list, list, remoteAccess, clock,
            &night.sleepLock, &night.wakeUp, &putAway, &night.sleepWatch);
        list.Attach(scheduler);

        const std::vector<std::string> followers(
            options.addresses.begin() + 1, options.addresses.end());
        const std::vector<std::string> followerChecksums(
            options.checksums.begin() + 1, options.checksums.end());
        if (!list.AddEntries(options.form, followers, followerChecksums))
            return kExitUsage; // refused: the message is out
        if (host.ExitRequested())
            return host.RequestedExitCode();
        if (!host.TimerRunning())
            return kExitUsage; // refused: the parser's message is out
        // How the time was read ("12:30" is 12:30 AM) shows before the wait.
        JobStatusText status;
        if (!job.m_bStartNow)
            std::cerr << status.Update(job, scheduler, clock) << std::endl;

        // The timer's first expiry comes at once, and a worker's return brings the next one
        // forward: a job's start and its end (or its retry) show without waiting out a second.
        // Otherwise the timer expires once a second.
        bool cancelSent = false;
        std::uint64_t returnsSeen = returns.Count();
        auto nextTick = std::chrono::steady_clock::now();
        while (host.TimerRunning()) {
            while (std::chrono::steady_clock::now() < nextTick && returns.Count() == returnsSeen) {
                if (stopSignal && !cancelSent) {
                    list.StopList();
                    cancelSent = true;
                }
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    nextTick - std::chrono::steady_clock::now());
                returns.WaitBeyond(returnsSeen, std::max(left, std::chrono::milliseconds(0)));
            }
            returnsSeen = returns.Count();
            nextTick = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            list.OnTick();
            // The wait for the start time is said once, above.
            const bool waitingForStart = job.m_bWaiting && !job.m_bStartNow;
            const std::string text = status.Update(job, scheduler, clock);
            progress.Show(waitingForStart ? std::string() : text, std::chrono::steady_clock::now());
        }
        progress.Clear();
        // A worker the tick's cancel outran names the part file it kept as it lets go of it.
        workers.WaitForAll(kWorkerEndLimit);
        // The countdown goes a second at a time; Ctrl-C cancels it.
        const int stopsBefore = stopSignal;
        stopSignal = 0;
        while (putAway.Counting()) {
            if (stopSignal) {
                putAway.Cancel();
                break;
            }
            returns.WaitBeyond(returns.Count(), std::chrono::seconds(1));
            if (!stopSignal)
                putAway.OnTick();
        }
        stopSignal = stopsBefore;
        bool anyFailed = host.Failed();
        for (const ListEntry &entry : list.List().entries)
            anyFailed = anyFailed || entry.state != EntryState::Done;
        exitCode = cancelSent || job.m_bCancelled ? kExitCancelled
            : anyFailed                           ? kExitFailed
                                                  : kExitSuccess;
        if (options.addresses.size() > 1) {
            for (const ListEntry &entry : list.List().entries)
                std::cout << SummaryLine(entry, failures.Of(entry.address)) << '\n';
            std::cout.flush();
        }
        // Lines of a worker still winding down are not wanted any more.
        report.Close();
    }
    return exitCode;
}
