#include "transfer/ftp/FtpTransferSize.h"

#include "text/Characters.h"
#include "text/LeadingNumber.h"

#include <cctype>
#include <limits>

std::optional<std::int64_t> AnnouncedTransferSize(std::string_view reply)
{
    const std::string_view line = reply.substr(0, reply.find_first_of("\r\n"));
    constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();
    for (std::size_t open = line.find('('); open != std::string_view::npos;
         open = line.find('(', open + 1)) {
        const std::string_view after = line.substr(open + 1);
        const LeadingNumber size = ReadLeadingNumber(after, {.most = kLargest});
        // A count past 64 bits gives no size at all.
        if (size.tooLarge)
            return std::nullopt;
        if (size.found && StartsWithIgnoringCase(after.substr(size.end), " bytes)"))
            return size.Value();
    }
    return std::nullopt;
}

FtpTransferCount ExpectedTransfer(
    std::optional<std::int64_t> announced, std::uint64_t offset, std::int64_t wholeSize)
{
    FtpTransferCount count;
    if (offset == 0) {
        if (announced) {
            count.wholeSize = *announced;
            count.toCome = static_cast<std::uint64_t>(*announced);
        }
        return count;
    }
    count.wholeSize = wholeSize;
    if (wholeSize < 0)
        return count;
    const auto whole = static_cast<std::uint64_t>(wholeSize);
    if (whole < offset) {
        count.fileChanged = true;
        return count;
    }
    const std::uint64_t rest = whole - offset;
    if (announced && static_cast<std::uint64_t>(*announced) != whole
        && static_cast<std::uint64_t>(*announced) != rest) {
        count.fileChanged = true;
        return count;
    }
    count.toCome = rest;
    return count;
}
