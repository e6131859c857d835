#pragma once

#include <atomic>
#include <cstdint>

class CNimbDoc;

// The user pressed Cancel while an attempt was running: the running attempt is to stop at its
// next socket wait.
//
// Set to 1 by RaiseCancel only, and only when the job's m_bRunning is set: the Cancel command
// (JobScheduler::OnCancelJob) and the program's exit. Cleared by EndAttempt
// (transfer/AttemptEnd.h) at every end of an attempt but one: an attempt whose start finds the
// request standing leaves it for the attempt it was meant for. Read by the blocking hook of the
// worker's socket waits (transfer/net/SocketWaits.h), which clears it as it acts on it, so that
// only one wait gives way, and looked at by the start of an attempt. The accept of a new job, when
// no worker is alive, clears one the last job left standing.
extern std::atomic<std::int32_t> g_bCancelRequest;

// Cancels `job` as the Cancel command does: m_bCancelled set, then the cancel request raised
// for the running attempt, if one runs. User-interface thread only.
void RaiseCancel(CNimbDoc &job);
