#pragma once

#include "transfer/Attempt.h"

// Fetches the job's file with an HTTP/1.0 GET: straight from the server, or through the proxy of
// the job's protocol when proxy use is on (an "ftp" job then goes to the FTP proxy as an HTTP
// request for the ftp address, an "https" job through a CONNECT tunnel of the HTTP proxy). An
// "https" job speaks TLS with the server's certificate verified. A redirect (301, 302, 303, 307,
// 308) is followed with a new GET, each on a connection of its own, up to 10 of them. Worker
// thread only.
BranchEnd RunHttpRequest(Attempt &attempt);
