#include "app/WindowPlacement.h"

#include <array>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace {

// Reads one number at `text[pos]` as "%d" or "%u" would: blanks, a sign, at least one digit.
// "%u" takes a minus sign too and wraps the value round, as the format does.
bool ReadNumber(const std::string &text, std::size_t &pos, bool isUnsigned, std::int64_t &value)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t firstDigit = pos;
    std::int64_t magnitude = 0;
    constexpr std::int64_t kMostMagnitude = std::int64_t {1} << 32;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > kMostMagnitude)
            return false;
        ++pos;
    }
    if (pos == firstDigit)
        return false;
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (isUnsigned) {
        if (magnitude > std::numeric_limits<std::uint32_t>::max())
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
