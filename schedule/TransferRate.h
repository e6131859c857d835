#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

// The rate at which a byte count grows, from the counts seen at the last ticks of one attempt.
// User-interface thread only, like the tick that feeds it.
class TransferRate
{
public:
    // The rate is the bytes received over the last this long.
    static constexpr std::chrono::seconds kWindow {10};

    // Takes the count `bytes` seen at the steady time `now`; returns the bytes per second over
    // the samples kept, none until they span a second. A count smaller than the last starts
    // afresh.
    std::optional<double> Sample(std::chrono::milliseconds now, std::int64_t bytes);
    // Forgets every sample, for another attempt or none.
    void Clear() { m_samples.clear(); }

private:
    struct Count
    {
        std::chrono::milliseconds at;
        std::int64_t bytes;
    };

    std::deque<Count> m_samples;
};
