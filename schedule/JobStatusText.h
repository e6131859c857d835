#pragma once

#include "schedule/TransferRate.h"

#include <chrono>
#include <cstdint>
#include <string>

class CNimbDoc;
class JobScheduler;
class LocalClock;

// The words of the main window's message pane for the one job: the start time it waits for,
// how far its attempt has come, or how long until its retry. User-interface thread only; call
// Update at every tick so that the transfer rate follows the byte count.
class JobStatusText
{
public:
    // The text for the job as it stands; empty when no job is under way.
    std::string Update(const CNimbDoc &job, const JobScheduler &scheduler, const LocalClock &clock);

    // A byte count for people, in the units of a thousand: "512 bytes", "1.2 MB", "120 MB".
    static std::string Size(double bytes);
    // How much of `expected` bytes `bytes` are, in whole percent, at most 100; `expected` is
    // above 0.
    static std::int64_t Percent(std::int64_t bytes, std::int64_t expected);
    // A time still to go, rounded to what matters: "40 seconds", "1 minute", "3 hours".
    static std::string Duration(double seconds);
    // "1 file", "3 files".
    static std::string Counted(long long count, const char *one, const char *many);

private:
    std::string Downloading(const CNimbDoc &job, std::chrono::milliseconds now);

    // The byte counts seen at the last ticks of the attempt that started at m_sampledAttempt.
    TransferRate m_rate;
    std::chrono::milliseconds m_sampledAttempt {-1};
};
