#pragma once

// Gets the socket layer ready for an attempt. POSIX sockets need no start-up, and every send
// of ours is made with MSG_NOSIGNAL, so this cannot fail here; the callers keep their failure
// path for platforms where it can.
bool StartSocketLayer();
