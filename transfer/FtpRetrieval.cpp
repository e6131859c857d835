#include "FtpRetrieval.h"

BranchEnd RunFtpRetrieval(Attempt &attempt)
{
    // The FTP client is not written yet: fail rather than report an empty download.
    return attempt.Fail("Problem detected at Website", false);
}
