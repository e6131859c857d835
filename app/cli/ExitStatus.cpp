#include "app/cli/ExitStatus.h"

namespace ExitStatus {

int Of(const Run &run)
{
    if (!run.started)
        return kUsage;
    if (run.interrupted)
        return kCancelled;
    if (run.stoppedByUntil)
        return kStopped;
    if (run.anyFailed)
        return kFailed;
    return kSuccess;
}

} // namespace ExitStatus
