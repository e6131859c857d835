#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

class LocalClock;
class Sleeper;

// Holds a data phase to a rate, between its receives: a token bucket that starts empty, fills
// at the rate and holds at most one second's worth, so that the average keeps to the rate and
// no burst is longer than one second's worth. The rate is given at every receive, so that it
// may change in the middle of a download. Worker thread only.
class RateLimiter
{
public:
    // The units of a rate as the user writes it: 500k, 2M.
    static constexpr std::uint64_t kKilo = 1024;
    static constexpr std::uint64_t kMega = kKilo * kKilo;

    RateLimiter(const LocalClock &clock, Sleeper &sleeper);

    // Takes `count` bytes just received under a limit of `bytesPerSecond` (0: no limit) and
    // waits as long as the limit asks. False when the wait was broken off.
    bool Take(std::size_t count, std::uint64_t bytesPerSecond);

    // What Take waits: the time the limit asks for after `count` bytes received at the steady
    // time `now`.
    std::chrono::milliseconds Debit(
        std::size_t count, std::uint64_t bytesPerSecond, std::chrono::milliseconds now);

private:
    const LocalClock &m_clock;
    Sleeper &m_sleeper;
    bool m_bLimited = false; // the bucket runs: a limit was in force at the last receive
    // Thousandths of a byte, so that a millisecond's filling is whole at any rate; negative
    // while the receives have gone beyond the rate.
    std::int64_t m_tokens = 0;
    std::chrono::milliseconds m_filledAt {0};
};
