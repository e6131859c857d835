#pragma once

#include "transfer/WorkerEnvironment.h"

struct WorkerParam;

// One download attempt, from the wait before a retry to the file on the Desktop. Runs on a
// thread of its own and hands no result back: its outcome is in the job's flags (m_bRunning
// cleared on success; m_bAttemptFailed, with m_bNoRetry before it for a final failure) and its
// progress in the report. Every way out closes the file and every socket it opened.
//
// Takes pJob and pReport from `param` once at its start and reads nDelaySeconds while it waits.
void DownloadWorker(WorkerParam *param, WorkerEnvironment &environment);
