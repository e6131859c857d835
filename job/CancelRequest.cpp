/*
 * Marks a job cancelled, then signals its attempt if one runs.
 */
#include "job/CancelRequest.h"

#include "job/CNimbDoc.h"

std::atomic<std::int32_t> g_bCancelRequest {0};

void RaiseCancel(CNimbDoc &job)
{
    job.m_bCancelled = 1;
    if (job.m_bRunning)
        g_bCancelRequest = 1;
}
