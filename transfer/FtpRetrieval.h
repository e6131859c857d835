#pragma once

#include "transfer/Attempt.h"

// Fetches the job's file from an anonymous FTP server: in passive mode, falling back to active
// mode where the server takes no passive mode, or in active mode only where the settings say so
// (SettingsKeys::kUseActiveFtp). Worker thread only.
BranchEnd RunFtpRetrieval(Attempt &attempt);
