#pragma once

#include <chrono>

// Waits on the worker's thread. The attempt's own sleeper breaks off at a cancel; tests pass one
// that moves a fake clock on instead.
class Sleeper
{
public:
    virtual ~Sleeper() = default;

    // Waits for `duration`; false when the wait was broken off before its end.
    virtual bool Sleep(std::chrono::milliseconds duration) = 0;
};
