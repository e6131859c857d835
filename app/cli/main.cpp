// dawnfetch-cli: runs one download job through the same scheduling core, worker and settings
// as the desktop program, printing the progress report as it goes.

#include "app/cli/TerminalHost.h"
#include "app/cli/WorkerReturns.h"
#include "desktop/LogindSleepInhibitor.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "schedule/CNimbDoc.h"
#include "schedule/CancelRequest.h"
#include "schedule/JobFormValues.h"
#include "schedule/JobScheduler.h"
#include "schedule/ReportList.h"
#include "schedule/SystemClock.h"
#include "schedule/ThreadWorkerStarter.h"
#include "settings/FileSettingsStore.h"
#include "settings/UserFolders.h"
#include "transfer/DownloadWorker.h"
#include "transfer/WorkerEnvironment.h"
#include "version/DawnfetchVersion.h"

#include <QDBusConnection>

#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

volatile std::sig_atomic_t g_nStopSignal = 0;
// How often the loop looks for Ctrl-C while it waits for the next tick.
constexpr std::chrono::milliseconds kStopSignalCheck {50};

void OnStopSignal(int signal)
{
    g_nStopSignal = signal;
}

constexpr const char *kUsage =
    R"(Usage: dawnfetch-cli [--at HH:MM [AM|PM]] [--retries N] [--save-failed] ADDRESS

Downloads one https://, http:// or ftp:// file into your Desktop folder, the way the Dawnfetch
desktop program does, and prints its progress report line by line.

  --at HH:MM [AM|PM]  start at this time of day instead of now. With AM or PM the hour is on
                      the 12-hour clock; without, on the 24-hour clock (12 then still counts
                      as 12 AM, midnight). A time already past today is reached tomorrow;
                      one no clock shows (25:00, 12:99, 13:00 PM) is refused.
  --retries N         retry a failed download N times, 60 seconds apart (default 3; a
                      negative number counts as 0)
  --save-failed       after a final failure, save the address in the Clipboard's
                      "Failed Downloads" list (otherwise nothing is saved); an address that
                      could not be stored is said on standard error
  --help              show this text
  --version           show the version number

The connection and proxy settings are those of the desktop program. Ctrl-C cancels the job.

Exit status: 0 success, 1 final failure, 2 refused address, start time or bad option,
130 cancelled.
)";

struct Options
{
    JobFormValues form;
    bool saveFailed = false;
    bool help = false;
    bool version = false;
    std::string error;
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

Options ParseOptions(int argc, char *argv[])
{
    Options options;
    options.form.m_bNow = true;
    bool haveAddress = false;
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
        } else if (argument == "--save-failed") {
            options.saveFailed = true;
        } else if (argument.starts_with("-") && argument != "-") {
            options.error = "unknown option " + argument;
            return options;
        } else if (haveAddress) {
            options.error = "only one address can be downloaded at a time";
            return options;
        } else {
            options.form.m_strAddressText = argument;
            haveAddress = true;
        }
    }
    if (!haveAddress)
        options.error = "no address given";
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
        std::cerr << "dawnfetch-cli: " << options.error << "\nTry 'dawnfetch-cli --help'.\n";
        return kExitUsage;
    }

    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    FileSettingsStore settings;
    PppdRemoteAccess remoteAccess;
    ReportList report([](const std::string &line) { std::cout << line << std::endl; });
    CNimbDoc job;
    job.SetDesktopDir(UserDesktopFolder().c_str());

    WorkerEnvironment environment {settings, remoteAccess, {}};
    TerminalHost host(settings, options.saveFailed);
    SystemClock clock;
    // From an accepted job to its end the computer stays awake, where logind answers.
    LogindSleepInhibitor sleepLock(QDBusConnection::systemBus());
    int exitCode = kExitSuccess;
    WorkerReturns returns;
    {
        ThreadWorkerStarter workers([&environment, &returns](WorkerParam *param) {
            DownloadWorker(param, environment);
            returns.Notify();
        });
        JobScheduler scheduler(
            job, report, settings, host, workers, remoteAccess, clock, &sleepLock);

        scheduler.OnAcceptJob(options.form);
        if (host.ExitRequested())
            return host.RequestedExitCode();
        if (!host.TimerRunning())
            return kExitUsage; // refused: the parser's message is out

        // The timer's first expiry comes at once, and a worker's return brings the next one
        // forward: a job's start and its end (or its retry) show without waiting out a second.
        // Otherwise the timer expires once a second.
        bool cancelSent = false;
        std::uint64_t returnsSeen = returns.Count();
        auto nextTick = std::chrono::steady_clock::now();
        while (host.TimerRunning()) {
            while (std::chrono::steady_clock::now() < nextTick && returns.Count() == returnsSeen) {
                if (g_nStopSignal && !cancelSent) {
                    scheduler.OnCancelJob();
                    cancelSent = true;
                }
                returns.WaitBeyond(returnsSeen, kStopSignalCheck);
            }
            returnsSeen = returns.Count();
            nextTick = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            scheduler.OnTick();
        }
        exitCode = cancelSent || job.m_bCancelled ? kExitCancelled
            : host.Failed()                       ? kExitFailed
                                                  : kExitSuccess;
        // Lines of a worker still winding down are not wanted any more.
        report.Close();
    }
    return exitCode;
}
