#pragma once

#include <chrono>
#include <cstdint>

// How long the reply that closes an FTP transfer (and the reply to the quit after it) is waited
// for once the server has closed the data connection. Without that reply the file counts as
// complete only when the size the server gave has come; either way a server that never says so
// must not hold the result for the whole inactivity limit.
inline constexpr std::chrono::seconds kClosingReplyWait {10};

// The limits an attempt runs under. The program runs with the defaults; tests shorten them.
struct WorkerTimings
{
    // A socket wait breaks off once the attempt has made no network progress for this long.
    std::chrono::milliseconds inactivityLimit {std::chrono::seconds(600)};
    // Socket waits look at a cancel request and at the inactivity limit this often.
    std::chrono::milliseconds waitSlice {200};
    // One second of the wait before a retry.
    std::chrono::milliseconds delayStep {1000};
    // The wait for the replies that close an FTP transfer.
    std::chrono::milliseconds closingReplyWait {kClosingReplyWait};
    // How long one address of a server has to connect before the next one is tried beside it.
    std::chrono::milliseconds connectStagger {250};
    // While the network is down, the attempt asks again this often (and at once on a change),
    // and looks at a cancel.
    std::chrono::milliseconds networkCheck {1000};
    // After the computer woke during an attempt, the attempt ends when nothing arrives for this
    // long: its connection died with the sleep.
    std::chrono::milliseconds sleptSilence {10000};
    // A resume asks again for this many of the part file's last bytes, and compares them
    // (transfer/checkpoint/OverlapCheck.h's kOverlapBytes).
    std::uint64_t resumeOverlap = std::uint64_t {64} * 1024;
};
