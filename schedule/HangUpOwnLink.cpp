#include "HangUpOwnLink.h"

#include "CNimbDoc.h"
#include "RemoteAccess.h"

void HangUpOwnLink(CNimbDoc &job, RemoteAccess &remoteAccess)
{
    if (!job.m_bDialed)
        return;
    const RasConnHandle link = job.m_hRasConn;
    if (link != kNoRasConn)
        remoteAccess.HangUp(link);
    job.m_bDialed = 0;
}
