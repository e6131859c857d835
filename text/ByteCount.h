#pragma once

#include <cstdint>
#include <string>

// The count in decimal with a comma between groups of three digits, whatever the locale:
// 0, 999, 1,000, 1,234,567, 5,368,709,120. A negative count keeps its sign in front: -1,000.
std::string FormatByteCount(std::int64_t count);
