#pragma once

#include <csignal>

class WorkerReturns;
struct TerminalOptions;

// The terminal program's exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

// Runs the downloads of `options`, whose addresses have passed the check, one after another,
// then the --then countdown: the report on standard output, the messages, the progress line and
// the countdown on standard error. `stopSignal` is set by the handler of SIGINT and SIGTERM,
// which wakes `returns`: it cancels the running download, or the countdown. Gives the exit
// status.
int RunDownloads(
    const TerminalOptions &options, WorkerReturns &returns, volatile std::sig_atomic_t &stopSignal);
