#pragma once

class CNimbDoc;

// How a download attempt ends, as the one-second tick learns it from the job's flags.
enum class Outcome {
    // The transfer is over: m_bRunning cleared. The tick reports a success.
    Succeeded,
    // The job was found cancelled between two reads of its transfer, or once the transfer was
    // over: m_bRunning cleared, as for Succeeded. The tick reports no success, since the job is
    // cancelled; the Cancel has been reported.
    CutShortByCancel,
    // A failure the tick retries while attempts are left: m_bAttemptFailed.
    Retryable,
    // A failure that allows no further attempt: m_bNoRetry, then m_bAttemptFailed.
    Final,
    // A cancel broke the attempt off: no flag, since the Cancel has ended the job already.
    Silent,
};

// Ends the running attempt: sets the job's flags for `outcome`, m_bNoRetry no later than
// m_bAttemptFailed as the tick needs them, then clears the cancel request, which was meant for
// this attempt. The caller has closed the attempt's file and added its report line first, so
// the tick may start the next attempt the moment it sees the flags. Every way out of the worker
// but one ends here; the one (a start that finds an earlier attempt's cancel request standing)
// leaves that request alone. Worker thread only.
void EndAttempt(CNimbDoc &job, Outcome outcome);
