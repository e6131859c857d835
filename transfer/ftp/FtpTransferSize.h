#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The size a server announces in its reply to a retrieve, as most servers word it:
// "150 Opening BINARY mode data connection for f.zip (1048576 bytes)." Only the reply's first
// line is looked at; none when it names no size.
std::optional<std::int64_t> AnnouncedTransferSize(std::string_view reply);
