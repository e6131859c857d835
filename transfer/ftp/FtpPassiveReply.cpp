#include "transfer/ftp/FtpPassiveReply.h"

#include "text/Characters.h"
#include "text/LeadingNumber.h"

#include <cstdint>

namespace {

// The decimal number at `at` in text, of at most `most`, moving `at` past its digits.
std::optional<int> ReadNumber(std::string_view text, std::size_t &at, int most)
{
    std::size_t end = at;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    if (end == at)
        return std::nullopt;
    const LeadingNumber number = ReadLeadingNumber(
        text.substr(at, end - at), {.most = static_cast<std::uint64_t>(most), .whole = true});
    if (!number.found)
        return std::nullopt;
    at = end;
    return static_cast<int>(number.magnitude);
}

} // namespace

std::optional<int> ExtendedPassivePort(std::string_view reply)
{
    const std::size_t open = reply.find('(');
    if (open == std::string_view::npos || open + 4 >= reply.size())
        return std::nullopt;
    const char delimiter = reply[open + 1];
    if (delimiter < 33 || delimiter > 126 || IsDigit(delimiter) || reply[open + 2] != delimiter
        || reply[open + 3] != delimiter)
        return std::nullopt;
    std::size_t at = open + 4;
    const std::optional<int> port = ReadNumber(reply, at, 65535);
    if (!port || *port < 1 || at >= reply.size() || reply[at] != delimiter)
        return std::nullopt;
    return port;
}

std::optional<int> PassivePort(std::string_view reply)
{
    std::size_t at = 3; // past the code
    while (at < reply.size() && !IsDigit(reply[at]))
        ++at;
    int numbers[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            if (at >= reply.size() || reply[at] != ',')
                return std::nullopt;
            ++at;
        }
        const std::optional<int> number = ReadNumber(reply, at, 255);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    const int port = numbers[4] * 256 + numbers[5];
    if (port < 1)
        return std::nullopt;
    return port;
}
