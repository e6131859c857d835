#include "app/cli/TerminalRun.h"

#include "app/cli/AddressRun.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/ProgressLine.h"
#include "app/cli/RunLogin.h"
#include "app/cli/TerminalHost.h"
#include "app/cli/TerminalOptions.h"
#include "app/cli/UntilOption.h"
#include "app/cli/WorkerReturns.h"
#include "desktop/LogindSessionIdle.h"
#include "desktop/NetworkManagerMetered.h"
#include "desktop/NightServices.h"
#include "digest/evp/EvpDigestEngine.h"
#include "job/CNimbDoc.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobScheduler.h"
#include "schedule/JobStatusText.h"
#include "schedule/LeftoverParts.h"
#include "schedule/NightConditions.h"
#include "schedule/NightTexts.h"
#include "schedule/NightWindow.h"
#include "schedule/RateChoice.h"
#include "schedule/ReportList.h"
#include "schedule/SystemZone.h"
#include "schedule/ThreadWorkerStarter.h"
#include "settings/DownloadFolderSetting.h"
#include "settings/FileSettingsStore.h"
#include "settings/SettingsKeys.h"
#include "system/SystemClock.h"
#include "transfer/DownloadWorker.h"
#include "transfer/WorkerEnvironment.h"
#include "transfer/auth/SiteLogins.h"
#include "transfer/checkpoint/CheckpointStore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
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
    // Once --until has stopped the download, what the cancel behind the stop says is not wanted.
    std::atomic<bool> stopped {false};
    // On a terminal, how the download is going shows under the report.
    ProgressLine progress(
        ProgressLine::StandardErrorTerminal(), ProgressLine::StandardErrorColumns);
    ReportList report([&job, &failures, &progress, &stopped](const std::string &line) {
        if (stopped)
            return;
        progress.WriteLine(std::cout, line);
        // The job's texts are written only while no attempt is under way.
        failures.Note(job.m_strAddress, job.m_strFileName, job.m_strHost, line);
    });
    TerminalHost host(settings, options.saveFailed, progress);
    if (options.outputFolder) {
        std::string working;
        if (char *here = ::getcwd(nullptr, 0)) {
            working = here;
            std::free(here);
        }
        host.SaveIn(GivenDownloadFolder(*options.outputFolder, working));
    }
    // Each job takes its folder again as its first attempt starts; this one stands until then.
    if (const std::optional<DownloadFolder> folder = host.FolderForStartingJob())
        job.SetDownloadFolder(*folder);

    NightServices night;
    WorkerEnvironment environment {settings, remoteAccess, {}, {}, &night.network};
    EvpDigestEngine digestEngine;
    environment.digests = &digestEngine;
    // The rate limit every receive keeps to, set at each tick.
    std::atomic<std::uint64_t> rateLimit {0};
    environment.rateLimit = &rateLimit;
    // The desktop program's Logins count here too; --user for the run comes before them.
    environment.findLogin = SiteLogins {options.login, SitesOf(options.addresses),
        SiteLogins::UsersNetrc(), options.typedLogins, &settings};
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
        // The addresses are a list of their own, never the window's: it is not kept. While the
        // connection is metered, a download put back waits to be loaded again.
        bool meteredHold = false;
        DownloadListHooks hooks;
        hooks.mayLoad = [&meteredHold](const ListEntry &) { return !meteredHold; };
        // --then: as in the window, the scheduler starts the countdown once the last download
        // has succeeded or failed for good, never after a cancel.
        DownloadListRunner list(job, report, host, workers, clock,
            {settings, remoteAccess, {night.sleepLock, night.wakeUp, putAway, night.sleepWatch}},
            nullptr, std::move(hooks));
        const JobScheduler &scheduler = list.Scheduler();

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
        // As the window does at its start: the part files of ours in the download folder that
        // none of these addresses will go on from.
        if (const char *folder = job.GetDesktopDir()) {
            const HeldParts held = PartsHeldBy(job, list.List());
            for (const LeftoverPart &part :
                FindLeftoverParts(folder, CheckpointStore::ForUser(), held.names, held.addresses))
                report.AddReportLine(LeftoverPartLine(part));
        }
        // How the time was read ("12:30" is 12:30 AM) shows before the wait.
        JobStatusText status;
        if (!job.m_bStartNow)
            std::cerr << status.Update(job, scheduler, clock) << std::endl;

        // The night: the rate limit and the metered connection's hold, judged at every tick,
        // and the moment --until stops the download.
        const SystemZone zone;
        const std::int64_t armedAt = clock.UtcSeconds().value_or(0);
        const std::optional<ClockTime> at = options.form.m_bNow
            ? std::nullopt
            : UntilOption::Read(
                options.form.m_strHourText, options.form.m_strMinuteText, options.form.m_nAmPm);
        const NightWindow window(zone, at, options.until, armedAt);
        const std::int64_t startAt = at
            ? LocalMoments::Next(zone, LocalMoments::MinuteStart(zone, armedAt), *at, true)
            : armedAt;
        // Without --until, a moment no clock reaches.
        const std::int64_t stopAt = options.until
            ? UntilOption::StopMoment(zone, armedAt, at, *options.until)
            : std::numeric_limits<std::int64_t>::max();
        NetworkManagerMetered metered;
        LogindSessionIdle sessionIdle;
        const bool allowMetered = options.allowMetered
            || SettingsKeys::IsSwitchOn(
                settings.ReadString(SettingsKeys::kSectionSettings, SettingsKeys::kAllowMetered));
        NightConditions conditions(clock, &window, &metered, &sessionIdle,
            options.limitRate ? NightRates {*options.limitRate, *options.limitRate}
                              : ReadNightRates(settings),
            allowMetered);
        std::string stoppedAddress;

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
            const NightConditions::Verdict night = conditions.OnTick();
            rateLimit = night.rate;
            if (night.heldNow)
                report.AddReportLine(NightTexts::kWaitingMetered);
            meteredHold = night.held;
            const std::optional<std::int64_t> now = clock.UtcSeconds();
            if (options.until && !stopped && !cancelSent && now && *now >= stopAt) {
                // The stop: how far the download came, then the cancel, which keeps the part
                // file and lets the locks go, said by nothing but the stopped line.
                const std::int64_t expected = job.m_nBytesExpected;
                report.AddReportLine(NightTexts::StoppedLine(*options.until, job.m_nBytesReceived,
                    expected >= 0 ? std::optional(expected) : std::nullopt, job.m_strFileName,
                    std::nullopt));
                stoppedAddress = job.m_strAddress;
                stopped = true;
                host.AnswerQuietly();
                list.StopList();
            }
            // A running download goes back to waiting at a checkpoint, with no retry spent; it
            // goes on from its part file once the connection lets it.
            if (night.held && job.m_bRunning && !stopped && !cancelSent)
                list.PutBackLoaded();
            // A download due to start waits while the connection is metered.
            const bool due = job.m_bStartNow || (now && *now >= startAt);
            if (!(night.held && job.m_bWaiting && !job.m_bRunning && due))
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
        exitCode = ExitStatus::Of(
            {true, cancelSent || (job.m_bCancelled && !stopped), stopped, anyFailed});
        if (options.addresses.size() > 1) {
            for (const ListEntry &entry : list.List().entries) {
                const bool stoppedHere = stopped && entry.address == stoppedAddress
                    && entry.state == EntryState::Cancelled;
                std::cout << (stoppedHere ? "Stopped " + entry.address
                                          : SummaryLine(entry, failures.Of(entry.address)))
                          << '\n';
            }
            std::cout.flush();
        }
        // Lines of a worker still winding down are not wanted any more.
        report.Close();
    }
    return exitCode;
}
