#pragma once

#include <atomic>
#include <cstdint>

class DownloadFile;

// Process-wide state of the running attempt, shared by the worker, its socket waits and the
// Cancel command. (The cancel request itself, g_bCancelRequest, lives with the job; see
// CancelRequest.h.)

// The download file of the running attempt while it is open, or nullptr. Set when a branch opens
// the file and set back to nullptr when that file is closed. Only the attempt that opened a file
// closes it, so nothing closes it twice, and nothing else touches it.
extern std::atomic<const DownloadFile *> g_pDownloadFile;

// The last moment the attempt made network progress, in milliseconds of the attempt's steady
// clock, noted through SocketWaits::NoteActivity: set right after the socket layer has started,
// again just before the connect to each server (once its name has been looked up), and before every
// receive of a data phase. So the limit bounds the whole FTP dialogue from its connect, an HTTP
// request from its connect to the end of the header block (a deadline keeps it so over TLS, whose
// records each count as progress), and then each pause of a data phase. Worker thread only.
extern std::atomic<std::int64_t> g_tLastActivity;

// Milliseconds of a steady clock that is cheap to read (no system call) and never jumps with the
// wall clock, so an overnight clock change can't cut a download short or stretch a time-out.
std::int64_t SteadyMilliseconds();
