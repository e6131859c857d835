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
// before the first ":" (or, for an IPv6 address in brackets, the address inside them) and the
// decimal number right after the ":" (a number past 65535 gives 65536, which no connect
// reaches), or `defaultPort` when no digit follows the ":" or there is none.
ServerName SplitFtpHost(const std::string &host, int defaultPort);

// Fetches the job's file from an anonymous FTP server: in passive mode, falling back to active
// mode where the server takes no passive mode, or in active mode only where the settings say so
// (SettingsKeys::kUseActiveFtp). Worker thread only.
BranchEnd RunFtpRetrieval(Attempt &attempt);
