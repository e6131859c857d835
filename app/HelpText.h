#pragma once

#include <array>
#include <string>
#include <string_view>

// The user guide of the help window, in four pieces that are joined in order.
extern const std::array<std::string_view, 4> kHelpText;

// The four pieces joined, every line ending in "\r\r\n".
std::string JoinedHelpText();
