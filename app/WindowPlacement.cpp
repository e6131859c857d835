#include "app/WindowPlacement.h"

#include "text/LeadingNumber.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

// Reads one number at `text[pos]` as "%d" or "%u" would: blanks, a sign, at least one digit.
// "%u" takes a minus sign too and wraps the value round, as the format does.
bool ReadNumber(const std::string &text, std::size_t &pos, bool isUnsigned, std::int64_t &value)
{
    constexpr std::uint64_t kMostMagnitude = std::uint64_t {1} << 32;
    const LeadingNumber number = ReadLeadingNumber(
        std::string_view(text).substr(pos), {.blanks = true, .sign = true, .most = kMostMagnitude});
    if (!number.found)
        return false;
    pos += number.end;
    const std::int64_t signedValue = number.Value();
    if (isUnsigned) {
        if (number.magnitude > std::numeric_limits<std::uint32_t>::max())
            return false;
        value = static_cast<std::uint32_t>(signedValue);
        return true;
    }
    if (signedValue < std::numeric_limits<std::int32_t>::min()
        || signedValue > std::numeric_limits<std::int32_t>::max())
        return false;
    value = signedValue;
    return true;
}

} // namespace

bool ParseWindowPlacement(const std::string &text, WindowPlacement &placement)
{
    std::array<std::int64_t, 10> values {};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ',')
                return false;
            ++pos;
        }
        if (!ReadNumber(text, pos, i < 2, values[i]))
            return false;
    }
    placement.flags = static_cast<std::uint32_t>(values[0]);
    placement.showCmd = static_cast<std::uint32_t>(values[1]);
    placement.minX = static_cast<std::int32_t>(values[2]);
    placement.minY = static_cast<std::int32_t>(values[3]);
    placement.maxX = static_cast<std::int32_t>(values[4]);
    placement.maxY = static_cast<std::int32_t>(values[5]);
    placement.left = static_cast<std::int32_t>(values[6]);
    placement.top = static_cast<std::int32_t>(values[7]);
    placement.right = static_cast<std::int32_t>(values[8]);
    placement.bottom = static_cast<std::int32_t>(values[9]);
    return true;
}

std::string FormatWindowPlacement(const WindowPlacement &placement)
{
    // Ten 32-bit numbers, each at most 11 characters, nine commas and the terminator.
    std::array<char, 10 * 11 + 9 + 1> buffer {};
    std::snprintf(buffer.data(), buffer.size(),
        "%" PRIu32 ",%" PRIu32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32
        ",%" PRId32 ",%" PRId32 ",%" PRId32,
        placement.flags, placement.showCmd, placement.minX, placement.minY, placement.maxX,
        placement.maxY, placement.left, placement.top, placement.right, placement.bottom);
    return buffer.data();
}
