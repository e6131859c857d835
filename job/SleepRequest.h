#pragma once

#include <atomic>
#include <cstdint>

// What the computer's sleep asks of the running attempt, from the scheduler (the user-interface
// thread) to the blocking hook of the worker's socket waits (transfer/net/SocketWaits.h).

// The computer is about to sleep: the attempt is to write its part file out (flush, fsync) and
// keep its mark. 1 asked by the scheduler, 2 done by the hook; the scheduler sets it back to 0.
extern std::atomic<std::int32_t> g_nSleepWriteOut;

// The computer has woken during the attempt: set to 1 by the scheduler; the hook takes it and,
// when nothing arrives within the limit from then (WorkerTimings::sleptSilence), breaks the
// waiting call off with g_bSleptThrough set, so that the attempt ends saying the computer slept.
extern std::atomic<std::int32_t> g_bWoke;
extern std::atomic<std::int32_t> g_bSleptThrough;
