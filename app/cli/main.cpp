// dawnfetch-cli: runs download jobs, one after another, through the same scheduling core,
// worker and settings as the desktop program, printing the progress report as it goes.

#include "app/cli/AddressRun.h"
#include "app/cli/TerminalOptions.h"
#include "app/cli/TerminalRun.h"
#include "app/cli/WorkerReturns.h"
#include "version/DawnfetchVersion.h"

#include <csignal>
#include <iostream>
#include <string>

namespace {

volatile std::sig_atomic_t g_nStopSignal = 0;
// Woken by a stop signal as by a worker's return, so the loop sleeps until the next tick.
WorkerReturns *g_pWakeOnSignal = nullptr;

void OnStopSignal(int signal)
{
    g_nStopSignal = signal;
    if (g_pWakeOnSignal)
        g_pWakeOnSignal->WakeFromSignal();
}

} // namespace

int main(int argc, char *argv[])
{
    const TerminalOptions options = ReadTerminalOptions(argc, argv);
    if (options.help) {
        std::cout << kTerminalUsage;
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
    if (const std::string refusal = FirstChecksumRefusal(options.addresses, options.checksums);
        !refusal.empty()) {
        std::cerr << "dawnfetch-cli: " << refusal << '\n';
        return kExitUsage;
    }

    // Static: a signal handler may still run while the program ends.
    static WorkerReturns returns;
    g_pWakeOnSignal = &returns;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    return RunDownloads(options, returns, g_nStopSignal);
}
