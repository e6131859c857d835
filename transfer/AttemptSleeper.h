#pragma once

#include "transfer/Sleeper.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// The pause a rate limit asks for between two receives, on the worker's thread: slept in
// slices, so that a cancel of the job (its m_bCancelled, set before any cancel request) breaks
// it off within one, and with the attempt's last activity set after each slice, so that a pause is
// never taken for a server gone quiet.
class SocketWaits;

class AttemptSleeper final : public Sleeper
{
public:
    // Activity is noted through `waits`.
    AttemptSleeper(const std::atomic<std::int32_t> &cancelled, std::chrono::milliseconds slice,
        const SocketWaits &waits);

    bool Sleep(std::chrono::milliseconds duration) override;

private:
    const std::atomic<std::int32_t> &m_cancelled;
    std::chrono::milliseconds m_slice;
    const SocketWaits &m_waits;
};
