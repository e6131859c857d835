#include "transfer/AttemptEnd.h"

#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"

void EndAttempt(CNimbDoc &job, Outcome outcome)
{
    switch (outcome) {
    case Outcome::Succeeded:
    case Outcome::CutShortByCancel:
        job.m_bRunning = 0;
        break;
    case Outcome::Final:
        job.m_bNoRetry = 1;
        job.m_bAttemptFailed = 1;
        break;
    case Outcome::Retryable:
        job.m_bAttemptFailed = 1;
        break;
    case Outcome::Silent:
        break;
    }
    g_bCancelRequest = 0;
}
