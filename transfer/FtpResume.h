#pragma once

#include "FtpControl.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The restart command that asks for the file from byte `offset` on: "rest N" and CR LF. Sent
// right before the retrieve, after the last port command.
std::string RestCommand(std::uint64_t offset);

// Whether the reply to the restart command lets the retrieve resume: a complete 350 reply. Any
// other reply means the retrieve sends the whole file, so the part file starts afresh.
bool RestResumes(FtpSenderResult result, int code);

// The size the text of a retrieve's preliminary reply announces, "150 Opening BINARY mode data
// connection for big.iso (1073741824 bytes).", where the server gives one.
std::optional<std::uint64_t> FindAnnouncedSize(std::string_view reply);
