#pragma once

#include <cstdint>

// The user's time zone: how far the local clock is ahead of UTC at a given moment. The night's
// start and stop times are turned into moments through it, so that the nights daylight saving
// time begins or ends are read as the local clock shows them.
class LocalZone
{
public:
    virtual ~LocalZone() = default;

    // Seconds the local clock is ahead of UTC at `utcSeconds` (negative west of Greenwich).
    virtual std::int64_t OffsetSeconds(std::int64_t utcSeconds) const = 0;
};
