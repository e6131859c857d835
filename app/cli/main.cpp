// dawnfetch-cli: runs download jobs, one after another, through the same scheduling core,
// worker and settings as the desktop program, printing the progress report as it goes.

#include "app/cli/AddressFile.h"
#include "app/cli/AddressRun.h"
#include "app/cli/ProgressLine.h"
#include "app/cli/TerminalHost.h"
#include "app/cli/WorkerReturns.h"
#include "desktop/DesktopWakeUp.h"
#include "desktop/LogindPower.h"
#include "desktop/LogindSleepInhibitor.h"
#include "desktop/LogindSleepWatch.h"
#include "desktop/NetworkManagerMonitor.h"
#include "desktop/SessionSleepInhibitor.h"
#include "desktop/SleepInhibitors.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "schedule/CNimbDoc.h"
#include "schedule/CancelRequest.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobFormValues.h"
#include "schedule/JobScheduler.h"
#include "schedule/JobStatusText.h"
#include "schedule/ReportList.h"
#include "schedule/SystemClock.h"
#include "schedule/ThreadWorkerStarter.h"
#include "settings/FileSettingsStore.h"
#include "settings/UserFolders.h"
#include "transfer/DownloadWorker.h"
#include "transfer/WorkerEnvironment.h"
#include "version/DawnfetchVersion.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;
// How long the program waits, after the last tick, for a worker still letting go of its file.
constexpr std::chrono::seconds kWorkerEndLimit {10};

volatile std::sig_atomic_t g_nStopSignal = 0;
// Woken by a stop signal as by a worker's return, so the loop sleeps until the next tick.
WorkerReturns *g_pWakeOnSignal = nullptr;

void OnStopSignal(int signal)
{
    g_nStopSignal = signal;
    if (g_pWakeOnSignal)
        g_pWakeOnSignal->WakeFromSignal();
}

constexpr const char *kUsage =
    R"(Usage: dawnfetch-cli [--at HH:MM [AM|PM]] [--retries N] [--save-failed]
                    [--input FILE] [--then suspend|poweroff] ADDRESS...

Downloads https://, http:// and ftp:// files into your Desktop folder, one after another, the
way the Dawnfetch desktop program does, and prints their progress report line by line. Every
address is checked before the first download starts.

  --at HH:MM [AM|PM]  start the first download at this time of day instead of now (the
                      others follow one after another). With AM or PM the hour is on
                      the 12-hour clock; without, on the 24-hour clock (12 then still counts
                      as 12 AM, midnight). A time already past today is reached tomorrow;
                      one no clock shows (25:00, 12:99, 13:00 PM) is refused. While the
                      job waits, standard error says until when ("Waiting to start at
                      12:30 AM tomorrow").
  --retries N         retry a failed download N times, 60 seconds apart: a whole number
                      from 0 to 9999 (default 3)
  --save-failed       after a final failure, save the address in the Clipboard's
                      "Failed Downloads" list (otherwise nothing is saved); an address that
                      could not be stored is said on standard error
  --input FILE        also download the addresses in FILE, one a line, after those given;
                      blank lines and lines beginning with # are skipped. FILE is a file
                      (through its links) or a pipe, or - for standard input; at most
                      100,000 lines of at most 64 KiB each
  --then suspend|poweroff
                      when the last download is done (or has finally failed), suspend or
                      power off the computer after a countdown of 60 seconds on
                      standard error, which Ctrl-C cancels; never after a cancel
  --help              show this text
  --version           show the version number

The connection and proxy settings are those of the desktop program. Ctrl-C cancels the
running download; the ones after it are not started. With several addresses a summary line
for each follows the last download.

On a terminal, a line under the report says how the running download is going, as the
desktop program's status bar does ("Downloading setup.zip: 45% of 120 MB, 900 kB/s, about
1 minute left"), rewritten in place; where standard error is not a terminal, nothing of it
is written.

Exit status: 0 every download succeeded, 1 one of them failed, 2 refused address, start time
or bad option (nothing is started), 130 canceled.
)";

struct Options
{
    JobFormValues form;
    std::vector<std::string> addresses;
    bool saveFailed = false;
    bool help = false;
    bool version = false;
    std::string error;
    // The error is one of the command line's own, which --help explains.
    bool usageError = true;
};

bool IsTimeOfDay(const std::string &text, std::string &hour, std::string &minute)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() - colon - 1 != 2)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != colon && (text[i] < '0' || text[i] > '9'))
            return false;
    }
    hour = text.substr(0, colon);
    minute = text.substr(colon + 1);
    return true;
}

// A whole number of retries from 0 to 9999, in decimal digits alone.
bool IsRetryCount(const std::string &text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const std::size_t firstDigit = text.find_first_not_of('0');
    return firstDigit == std::string::npos || text.size() - firstDigit <= 4;
}

Options ParseOptions(int argc, char *argv[])
{
    Options options;
    options.form.m_bNow = true;
    std::string inputFile;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        if (argument == "--version") {
            options.version = true;
            return options;
        }
        if (argument == "--at") {
            if (i + 1 >= argc
                || !IsTimeOfDay(
                    argv[++i], options.form.m_strHourText, options.form.m_strMinuteText)) {
                options.error = "--at needs a time of day such as 07:30";
                return options;
            }
            options.form.m_bNow = false;
            options.form.m_nAmPm = kAmPmNone;
            if (i + 1 < argc
                && (std::strcmp(argv[i + 1], "AM") == 0 || std::strcmp(argv[i + 1], "am") == 0)) {
                options.form.m_nAmPm = kAmPmAm;
                ++i;
            } else if (i + 1 < argc
                && (std::strcmp(argv[i + 1], "PM") == 0 || std::strcmp(argv[i + 1], "pm") == 0)) {
                options.form.m_nAmPm = kAmPmPm;
                ++i;
            }
        } else if (argument == "--retries") {
            if (i + 1 >= argc) {
                options.error = "--retries needs a number";
                return options;
            }
            options.form.m_strRetriesText = argv[++i];
            if (!IsRetryCount(options.form.m_strRetriesText)) {
                options.error = "--retries needs a whole number from 0 to 9999";
                return options;
            }
        } else if (argument == "--input") {
            if (i + 1 >= argc) {
                options.error = "--input needs a file";
                return options;
            }
            inputFile = argv[++i];
        } else if (argument == "--then") {
            const std::string then = i + 1 < argc ? argv[++i] : "";
            if (then == "suspend") {
                options.form.m_whenDone = WhenDone::Suspend;
            } else if (then == "poweroff") {
                options.form.m_whenDone = WhenDone::PowerOff;
            } else {
                options.error = "--then needs suspend or poweroff";
                return options;
            }
        } else if (argument == "--save-failed") {
            options.saveFailed = true;
        } else if (argument.starts_with("-") && argument != "-") {
            options.error = "unknown option " + argument;
            return options;
        } else {
            options.addresses.push_back(argument);
        }
    }
    if (!inputFile.empty() && !AddressFile::Read(inputFile, options.addresses, options.error)) {
        options.usageError = false;
        return options;
    }
    if (options.addresses.empty())
        options.error = "no address given";
    else
        options.form.m_strAddressText = options.addresses.front();
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = ParseOptions(argc, argv);
    if (options.help) {
        std::cout << kUsage;
        return kExitSuccess;
    }
    if (options.version) {
        std::cout << "dawnfetch-cli " << kDawnfetchVersion << '\n';
        return kExitSuccess;
    }
    if (!options.error.empty()) {
        std::cerr << "dawnfetch-cli: " << options.error << '\n';
        if (options.usageError)
            std::cerr << "Try 'dawnfetch-cli --help'.\n";
        return kExitUsage;
    }
    if (const std::string refusal = FirstRefusal(options.addresses); !refusal.empty()) {
        std::cerr << "dawnfetch-cli: " << refusal << '\n';
        return kExitUsage;
    }

    // Static: a signal handler may still run while the program ends.
    static WorkerReturns returns;
    g_pWakeOnSignal = &returns;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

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

    // A direct connection that is still coming up is waited for, where NetworkManager answers.
    NetworkManagerMonitor network;
    WorkerEnvironment environment {settings, remoteAccess, {}, {}, &network};
    TerminalHost host(settings, options.saveFailed, progress);
    SystemClock clock;
    // From an accepted job to its end the computer stays awake, where logind or the desktop
    // answers; a job for later wakes it.
    LogindSleepInhibitor logindLock;
    SessionSleepInhibitor sessionLock;
    PowerManagementSleepInhibitor powerLock;
    SleepInhibitors sleepLock({&logindLock, &sessionLock, &powerLock});
    SystemdWakeTimer systemdTimer;
    WakeAlarmHelper wakeAlarm;
    DesktopWakeUp wakeUp(systemdTimer, wakeAlarm);
    // --then: the computer is put away once the job is done.
    LogindPower power;
    // A sleep in the middle of a download: the part file is written out first, and a dead
    // connection is given up soon after waking.
    LogindSleepWatch sleepWatch;
    PutAway putAway(report, &power, host, clock);
    int exitCode = kExitSuccess;
    {
        // The loop hears of a worker's return once it is counted out, so that the next entry
        // may start at that tick.
        ThreadWorkerStarter workers(
            [&environment](WorkerParam *param) { DownloadWorker(param, environment); },
            [] { returns.Notify(); });
        // The addresses are a list of their own, never the window's: it is not kept.
        DownloadListRunner list(job, report, host, workers, clock, nullptr);
        JobScheduler scheduler(job, report, settings, list, list, remoteAccess, clock, &sleepLock,
            &wakeUp, nullptr, &sleepWatch);
        list.Attach(scheduler);

        const std::vector<std::string> followers(
            options.addresses.begin() + 1, options.addresses.end());
        if (!list.AddEntries(options.form, followers))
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
                if (g_nStopSignal && !cancelSent) {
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
        // --then acts once, after the last download, unless it was cancelled. The countdown
        // goes a second at a time; Ctrl-C cancels it.
        if (!cancelSent && !job.m_bCancelled)
            putAway.Begin(options.form.m_whenDone);
        const int stopsBefore = g_nStopSignal;
        g_nStopSignal = 0;
        while (putAway.Counting()) {
            if (g_nStopSignal) {
                putAway.Cancel();
                break;
            }
            returns.WaitBeyond(returns.Count(), std::chrono::seconds(1));
            if (!g_nStopSignal)
                putAway.OnTick();
        }
        g_nStopSignal = stopsBefore;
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
