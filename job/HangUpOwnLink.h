#pragma once

#include "remoteaccess/RasConnHandle.h"

class CNimbDoc;
class RemoteAccess;

// Hangs up the job's link (m_hRasConn) only if the program dialled it itself (m_bDialed), and
// then marks it as no longer dialled. A direct connection, or a link the user had opened, is
// never hung up. The result of the hang-up is not looked at.
void HangUpOwnLink(CNimbDoc &job, RemoteAccess &remoteAccess);

// Hangs up `link`, a link the worker's dial brought up although the job was cancelled while it
// dialled, and marks the job's link as no longer dialled. Unlike HangUpOwnLink it does not ask
// m_bDialed: the tick may have finished the cancel while the dial was still under way, found no
// link to hang up and cleared m_bDialed, and nobody would hang this one up afterwards. (Should
// the tick hang it up too, no harm is done.) No link (kNoRasConn) leaves everything as it is.
void HangUpCancelledDial(CNimbDoc &job, RemoteAccess &remoteAccess, RasConnHandle link);
