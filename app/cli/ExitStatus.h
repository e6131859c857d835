#pragma once

// The terminal program's exit status once its addresses have run.
namespace ExitStatus {

inline constexpr int kSuccess = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kStopped = 3;
inline constexpr int kCancelled = 130;

struct Run
{
    bool started = false; // the addresses and options were taken, and the list began
    bool interrupted = false; // Ctrl-C or SIGTERM
    bool stoppedByUntil = false; // --until ended a download, its part file kept
    bool anyFailed = false; // a download failed for good (a checksum mismatch too)
};

// 2 when nothing started; else 130 after Ctrl-C or SIGTERM; else 3 when --until stopped a
// download; else 1 when any failed; else 0.
int Of(const Run &run);

} // namespace ExitStatus
