#pragma once

#include "transfer/ftp/FtpSenderResult.h"

#include <cstdint>
#include <string>

// The restart command that asks for the file from byte `offset` on: "rest N" and CR LF. Sent
// right before the retrieve, after the last port command.
std::string RestCommand(std::uint64_t offset);

// Whether the reply to the restart command lets the retrieve resume: a complete 350 reply. Any
// other reply means the retrieve sends the whole file, so the part file starts afresh.
bool RestResumes(FtpSenderResult result, int code);
