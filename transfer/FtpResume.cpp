#include "FtpResume.h"

std::string RestCommand(std::uint64_t offset)
{
    return "rest " + std::to_string(offset) + "\r\n";
}

bool RestResumes(FtpSenderResult result, int code)
{
    return result == kReplyComplete && code == 350;
}

std::optional<std::uint64_t> FindAnnouncedSize(std::string_view reply)
{
    // The last "(digits bytes)" of the reply: a file name may hold parentheses too.
    constexpr std::string_view kUnit = " bytes)";
    for (std::size_t end = reply.rfind(kUnit); end != std::string_view::npos && end > 0;
         end = reply.rfind(kUnit, end - 1)) {
        const std::size_t open = reply.rfind('(', end);
        if (open == std::string_view::npos)
            return std::nullopt;
        const std::string_view digits = reply.substr(open + 1, end - open - 1);
        if (digits.empty() || digits.size() > 19
            || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        std::uint64_t size = 0;
        for (const char digit : digits)
            size = size * 10 + static_cast<std::uint64_t>(digit - '0');
        return size;
    }
    return std::nullopt;
}
