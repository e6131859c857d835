#pragma once

#include <cstdint>

class CNimbDoc;
class ProgressReport;

// The block with which the tick hands an attempt to a new worker thread. The tick fills all
// three fields just before it starts a worker; the worker takes pJob and pReport once at its
// start and reads nDelaySeconds while it waits. One attempt runs at a time, so one block serves
// every attempt.
struct WorkerParam
{
    CNimbDoc *pJob = nullptr;
    ProgressReport *pReport = nullptr;
    std::int16_t nDelaySeconds = 0; // 0 for a job's first attempt, kRetryDelaySeconds for a retry
};

inline constexpr std::int16_t kRetryDelaySeconds = 60;
