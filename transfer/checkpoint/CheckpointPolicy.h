#pragma once

#include "transfer/net/AttemptState.h"

#include <cstdint>
#include <functional>

// When a running download takes a checkpoint (brings its part file to the disk and records
// what is there): once 4 MiB have come since the last one, or 10 seconds have passed with
// something new, whichever is first. A record kept in a file of ours, not beside the part file,
// is written at most every 10 seconds, so the byte rule does not apply to it. A part file that
// holds less than the last checkpoint (it started afresh) takes one at once. Before the
// computer sleeps the download takes one whatever this says, and tells it with Taken. Worker
// thread only.
class CheckpointPolicy
{
public:
    static constexpr std::uint64_t kEveryBytes = std::uint64_t {4} * 1024 * 1024;
    static constexpr std::int64_t kEveryMilliseconds = 10'000;
    static constexpr std::int64_t kRecordFileEveryMilliseconds = 10'000;

    // `steadyClock` gives milliseconds of a steady clock.
    explicit CheckpointPolicy(std::function<std::int64_t()> steadyClock = SteadyMilliseconds);

    // The data begins with the part file holding `size` bytes already on the disk.
    void Begin(std::uint64_t size);
    // Whether a download that has `size` bytes now takes a checkpoint.
    bool Due(std::uint64_t size) const;
    // A checkpoint of `size` bytes was taken, its record kept in a file of ours or not.
    void Taken(std::uint64_t size, bool inRecordFile);

private:
    std::function<std::int64_t()> m_steadyClock;
    std::uint64_t m_lastSize = 0;
    std::int64_t m_lastAt = 0;
    bool m_recordFile = false;
};
