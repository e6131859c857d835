#pragma once

#include "LocalClock.h"
#include "WorkerStarter.h"

#include <vector>

// A worker starter that starts nothing: it keeps each attempt's parameters, and the test plays
// the worker by setting the job's flags.
class FakeWorkerStarter final : public WorkerStarter
{
public:
    bool StartWorker(const WorkerParam &param) override
    {
        started.push_back(param);
        return true;
    }
    bool IsWorkerAlive() const override { return false; }

    std::vector<WorkerParam> started;
};

// A clock that shows whatever time the test sets.
class FakeClock final : public LocalClock
{
public:
    std::optional<TimeOfDay> Now() const override { return now; }

    TimeOfDay now {};
};
