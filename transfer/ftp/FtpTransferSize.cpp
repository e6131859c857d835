#include "transfer/ftp/FtpTransferSize.h"

#include "text/Characters.h"
#include "text/LeadingNumber.h"

#include <limits>

namespace {

constexpr std::uint64_t kLargest = std::numeric_limits<std::int64_t>::max();

// "(1048576 bytes)" anywhere in the first line.
std::optional<std::int64_t> CountInBrackets(std::string_view line, bool &tooLarge)
{
    for (std::size_t open = line.find('('); open != std::string_view::npos;
         open = line.find('(', open + 1)) {
        const std::string_view after = line.substr(open + 1);
        const LeadingNumber size = ReadLeadingNumber(after, {.most = kLargest});
        if (size.tooLarge) {
            tooLarge = true;
            return std::nullopt;
        }
        if (size.found && StartsWithIgnoringCase(after.substr(size.end), " bytes)"))
            return size.Value();
    }
    return std::nullopt;
}

// "150 1048576 bytes to download", or "150-…" on an earlier line.
std::optional<std::int64_t> CountToDownload(std::string_view line)
{
    if (line.size() < 4 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])
        || (line[3] != ' ' && line[3] != '-'))
        return std::nullopt;
    const std::string_view text = line.substr(4);
    const LeadingNumber size = ReadLeadingNumber(text, {.most = kLargest});
    if (size.found && EqualsIgnoringCase(text.substr(size.end), " bytes to download"))
        return size.Value();
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> AnnouncedTransferSize(std::string_view reply)
{
    bool tooLarge = false;
    for (std::size_t start = 0; start < reply.size();) {
        const std::size_t end = reply.find_first_of("\r\n", start);
        const std::string_view line = reply.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (start == 0) {
            if (const auto count = CountInBrackets(line, tooLarge))
                return count;
            // A count past 64 bits gives no size at all.
            if (tooLarge)
                return std::nullopt;
        }
        if (const auto count = CountToDownload(line))
            return count;
        if (end == std::string_view::npos)
            break;
        start = reply.find_first_not_of("\r\n", end);
        if (start == std::string_view::npos)
            break;
    }
    return std::nullopt;
}

std::optional<std::int64_t> SizeReplySize(int code, std::string_view reply)
{
    if (code != 213 || !reply.starts_with("213 "))
        return std::nullopt;
    std::string_view line = reply.substr(4);
    line = line.substr(0, line.find_first_of("\r\n"));
    const LeadingNumber size = ReadLeadingNumber(line, {.most = kLargest, .whole = true});
    if (!size.found)
        return std::nullopt;
    return size.Value();
}

FtpTransferCount ExpectedTransfer(std::optional<std::int64_t> announced,
    std::optional<std::int64_t> size, std::uint64_t offset, std::int64_t wholeSize)
{
    FtpTransferCount count;
    if (offset == 0) {
        if (announced && size && *announced != *size) {
            count.fileChanged = true;
            return count;
        }
        if (const auto known = size ? size : announced) {
            count.wholeSize = *known;
            count.toCome = static_cast<std::uint64_t>(*known);
        }
        return count;
    }
    if (size && wholeSize >= 0 && *size != wholeSize) {
        count.fileChanged = true;
        return count;
    }
    if (size)
        wholeSize = *size;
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
