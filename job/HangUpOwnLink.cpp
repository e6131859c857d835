#include "job/HangUpOwnLink.h"

#include "job/CNimbDoc.h"
#include "remoteaccess/RemoteAccess.h"

void HangUpOwnLink(CNimbDoc &job, RemoteAccess &remoteAccess)
{
    if (!job.m_bDialed)
        return;
    const RasConnHandle link = job.m_hRasConn;
    if (link != kNoRasConn)
        remoteAccess.HangUp(link);
    job.m_bDialed = 0;
}

void HangUpCancelledDial(CNimbDoc &job, RemoteAccess &remoteAccess, RasConnHandle link)
{
    if (link == kNoRasConn)
        return;
    remoteAccess.HangUp(link);
    job.m_bDialed = 0;
}
