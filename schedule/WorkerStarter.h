#pragma once

#include "job/WorkerParam.h"

// Starts download attempts, each on a thread of its own, and knows whether one still runs.
// Called on the user-interface thread only.
class WorkerStarter
{
public:
    virtual ~WorkerStarter() = default;

    // Starts a worker with a copy of `param` that stays valid for the worker's whole life.
    // Returns whether the worker started.
    virtual bool StartWorker(const WorkerParam &param) = 0;

    // Whether a worker started here has not yet returned: one still at work, one that has
    // already left its outcome in the job and is closing its file and sockets, or one winding
    // down after a cancel.
    virtual bool IsWorkerAlive() const = 0;
};
