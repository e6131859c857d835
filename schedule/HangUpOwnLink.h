#pragma once

class CNimbDoc;
class RemoteAccess;

// Hangs up the job's link (m_hRasConn) only if the program dialled it itself (m_bDialed), and
// then marks it as no longer dialled. A direct connection, or a link the user had opened, is
// never hung up. The result of the hang-up is not looked at.
void HangUpOwnLink(CNimbDoc &job, RemoteAccess &remoteAccess);
