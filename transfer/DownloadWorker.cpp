#include "transfer/DownloadWorker.h"

#include "job/AttemptSignals.h"
#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "job/KeptPartFile.h"
#include "job/ProgressReport.h"
#include "job/WorkerParam.h"
#include "transfer/Attempt.h"
#include "transfer/AttemptEnd.h"
#include "transfer/BringUpLink.h"
#include "transfer/FtpRetrieval.h"
#include "transfer/HttpRetrieval.h"
#include "transfer/NetworkWait.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/SocketLayer.h"
#include "transfer/texts/WorkerTexts.h"

#include <thread>

namespace {

// The wait before a retry, in steps; a cancel is seen within one step.
bool WaitOutDelay(const WorkerParam &param, CNimbDoc &job, const WorkerTimings &timings)
{
    for (int waited = 0; waited < param.nDelaySeconds; ++waited) {
        std::this_thread::sleep_for(timings.delayStep);
        if (job.m_bCancelled)
            return false;
    }
    return true;
}

void RunAttempt(WorkerParam *param, WorkerEnvironment &environment);

} // namespace

void DownloadWorker(WorkerParam *param, WorkerEnvironment &environment)
{
    RunAttempt(param, environment);
    // The attempt has let go of its file. A job cancelled meanwhile ends here; its tick, if it
    // came first, left the part file for this thread to name.
    if (param->pJob->m_bCancelled)
        ReportKeptPartFile(*param->pJob, *param->pReport);
}

namespace {

void RunAttempt(WorkerParam *param, WorkerEnvironment &environment)
{
    CNimbDoc &job = *param->pJob;
    ProgressReport &report = *param->pReport;
    job.m_nBytesReceived = 0;
    job.m_nBytesExpected = -1;

    if (!WaitOutDelay(*param, job, environment.timings)) {
        EndAttempt(job, Outcome::Silent);
        return;
    }

    // A cancel request the attempt it was meant for has not acted on yet: leave it for that one,
    // which ends through EndAttempt and clears it. This attempt only fails, retryable.
    if (g_bCancelRequest) {
        report.AddReportLine(WorkerTexts::kRequestInProgress);
        job.m_bAttemptFailed = 1;
        return;
    }

    report.AddReportLine(WorkerTexts::kLocating);

    if (!BringUpLink(job, report, environment.settings, environment.remoteAccess))
        return;
    // A direct connection may still be coming up, as after the computer woke: wait for it
    // rather than spend a retry. Dialling brings up its own link.
    if (!DialsUp(environment.settings) && !WaitForNetwork(job, report, environment))
        return;

    AttemptSignals &signals = *param->pSignals;
    Attempt attempt(job, report, environment, signals);
    if (!StartSocketLayer()) {
        attempt.Fail(WorkerTexts::kSystemProblem, false);
        return;
    }
    attempt.Waits().NoteActivity();
    // A wake-up before this attempt began is no concern of its.
    signals.woke = false;
    signals.sleptThrough = false;

    // A download whose checksum does not match goes once more from its first byte, in the same
    // attempt: no wait, no retry spent.
    for (bool mayStartAgain = true;; mayStartAgain = false) {
        BranchEnd end = BranchEnd::TransferOver;
        if (job.m_strProtocol == "ftp" && !job.m_bUseProxy)
            end = RunFtpRetrieval(attempt);
        else if (job.m_strProtocol == "http" || job.m_strProtocol == "https"
            || job.m_strProtocol == "ftp")
            end = RunHttpRequest(attempt);
        if (end == BranchEnd::AttemptEnded)
            return;
        // Only a transfer that was not cut short by a cancel gives the file its final name, and
        // only once it has its name does the job end as a success.
        if (job.m_bCancelled) {
            attempt.EndCancelled(Attempt::CancelSeen::BetweenReads);
            return;
        }
        const Attempt::Completion completion = attempt.Complete(mayStartAgain);
        if (completion == Attempt::Completion::Failed)
            return;
        if (completion == Attempt::Completion::Renamed)
            break;
    }

    EndAttempt(job, Outcome::Succeeded);
}

} // namespace
