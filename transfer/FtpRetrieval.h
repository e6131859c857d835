#pragma once

#include "transfer/Attempt.h"

#include <string>

// A server's host text and port.
struct ServerName
{
    std::string host;
    int port = 0;
};

// The host and port of an ftp host text, which keeps the ":port" of its address: the text
// before the first ":" and the decimal number right after it (a number past 65535 gives 65536,
// which no connect reaches), or `defaultPort` when no digit follows the ":" or there is none.
ServerName SplitFtpHost(const std::string &host, int defaultPort);

// Fetches the job's file from an anonymous FTP server in active mode. Worker thread only.
BranchEnd RunFtpRetrieval(Attempt &attempt);
