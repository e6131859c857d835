#include "FtpTransferSize.h"

#include <cctype>
#include <limits>

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<std::int64_t> AnnouncedTransferSize(std::string_view reply)
{
    const std::string_view line = reply.substr(0, reply.find_first_of("\r\n"));
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    for (std::size_t open = line.find('('); open != std::string_view::npos;
         open = line.find('(', open + 1)) {
        std::size_t at = open + 1;
        std::int64_t size = 0;
        bool digits = false;
        for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
            const int digit = line[at] - '0';
            if (size > (kLargest - digit) / 10)
                return std::nullopt;
            size = size * 10 + digit;
            digits = true;
        }
        if (digits && StartsWithNoCase(line.substr(at), " bytes)"))
            return size;
    }
    return std::nullopt;
}
