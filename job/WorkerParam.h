#pragma once

#include "job/AttemptSignals.h"

#include <cstdint>

class CNimbDoc;
class ProgressReport;

// The block with which the tick hands an attempt to a new worker thread. The tick fills all
// four fields just before it starts a worker; the worker takes pJob, pReport and pSignals once at
// its start and reads nDelaySeconds while it waits. One attempt runs at a time, so one block
// serves every attempt.
struct WorkerParam
{
    CNimbDoc *pJob = nullptr;
    ProgressReport *pReport = nullptr;
    // 0 for a job's first attempt; for a retry kRetryDelaySeconds, or the server's Retry-After
    // between kShortestRetryAfterSeconds and kLongestRetryAfterSeconds.
    std::int16_t nDelaySeconds = 0;
    // What the computer's sleep asks of the attempt; the scheduler's own set.
    AttemptSignals *pSignals = &AttemptSignals::Unsignalled();
};

inline constexpr std::int16_t kRetryDelaySeconds = 60;
// The bounds of a wait a server's Retry-After asks for: a retry always waits, so that it is
// told from a first attempt, and never longer than an hour.
inline constexpr std::int16_t kShortestRetryAfterSeconds = 1;
inline constexpr std::int16_t kLongestRetryAfterSeconds = 3600;
