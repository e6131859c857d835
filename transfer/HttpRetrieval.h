#pragma once

#include "Attempt.h"

// Fetches the job's file with one HTTP/1.0 GET over one connection: straight from the server, or
// through the proxy of the job's protocol when proxy use is on (an "ftp" job then goes to the
// FTP proxy as an HTTP request for the ftp address). Worker thread only.
BranchEnd RunHttpRequest(Attempt &attempt);
