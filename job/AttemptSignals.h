#pragma once

#include <atomic>
#include <cstdint>

// What the computer's sleep asks of the running attempt, from the scheduler (the user-interface
// thread) to the blocking hook of the worker's socket waits (transfer/net/SocketWaits.h). The
// scheduler keeps one set for every attempt of its job; the worker's parameter carries it.

// Where the write-out before a sleep stands.
enum class WriteOut : std::int32_t {
    None,
    // The computer is about to sleep: the attempt is to write its part file out (flush, fsync)
    // and keep its mark. Asked by the scheduler.
    Asked,
    // The hook has written it out; the scheduler sets it back to None.
    Done,
};

struct AttemptSignals
{
    std::atomic<WriteOut> writeOut {WriteOut::None};
    // The computer has woken during the attempt: set by the scheduler; the hook takes it and,
    // when nothing arrives within the limit from then (WorkerTimings::sleptSilence), breaks the
    // waiting call off with sleptThrough set, so that the attempt ends saying the computer slept.
    std::atomic<bool> woke {false};
    std::atomic<bool> sleptThrough {false};

    // A set that nobody signals, for a worker started without a scheduler's: its writeOut stays
    // None and woke false, so nothing ever writes to it.
    static AttemptSignals &Unsignalled();
};
