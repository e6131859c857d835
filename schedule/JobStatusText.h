#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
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
    // The rate is the bytes received over the last this long.
    static constexpr std::chrono::seconds kRateWindow {10};

    // The text for the job as it stands; empty when no job is under way.
    std::string Update(const CNimbDoc &job, const JobScheduler &scheduler, const LocalClock &clock);

    // A byte count for people, in the units of a thousand: "512 bytes", "1.2 MB", "120 MB".
    static std::string Size(double bytes);
    // A time still to go, rounded to what matters: "40 seconds", "1 minute", "3 hours".
    static std::string Duration(double seconds);

private:
    struct Sample
    {
        std::chrono::milliseconds at;
        std::int64_t bytes;
    };

    std::string Downloading(const CNimbDoc &job, std::chrono::milliseconds now);

    // The byte counts seen at the last ticks of the attempt that started at m_sampledAttempt.
    std::deque<Sample> m_samples;
    std::chrono::milliseconds m_sampledAttempt {-1};
};
