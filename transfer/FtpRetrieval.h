#pragma once

#include "Attempt.h"

// Fetches the job's file from an anonymous FTP server in active mode. Worker thread only.
BranchEnd RunFtpRetrieval(Attempt &attempt);
