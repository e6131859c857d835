#include "transfer/NetworkWait.h"

#include "job/CNimbDoc.h"
#include "job/NetworkMonitor.h"
#include "job/ProgressReport.h"
#include "system/SystemClock.h"
#include "transfer/AttemptEnd.h"
#include "transfer/WorkerEnvironment.h"
#include "transfer/texts/WorkerTexts.h"

#include <algorithm>

bool WaitForNetwork(CNimbDoc &job, ProgressReport &report, const WorkerEnvironment &environment)
{
    if (!environment.networkState)
        return true;
    const std::unique_ptr<NetworkMonitor::Watch> watch = environment.networkState->Open();
    if (!watch)
        return true;
    std::optional<bool> online = watch->Online();
    if (!online || *online)
        return true;

    static const SystemClock kSystemClock;
    const LocalClock &clock = environment.clock ? *environment.clock : kSystemClock;
    report.AddReportLine(WorkerTexts::NetworkWaitLine(job.m_strFileName, job.m_strHost));
    job.m_bWaitingForNetwork = 1;
    const std::chrono::milliseconds until = clock.Steady() + kNetworkWaitLimit;
    for (;;) {
        if (job.m_bCancelled) {
            job.m_bWaitingForNetwork = 0;
            EndAttempt(job, Outcome::Silent);
            return false;
        }
        const std::chrono::milliseconds left = until - clock.Steady();
        if (left.count() <= 0)
            break;
        watch->WaitForChange(std::min(left, environment.timings.networkCheck));
        online = watch->Online();
        if (!online || *online)
            break;
    }
    job.m_bWaitingForNetwork = 0;
    return true;
}
