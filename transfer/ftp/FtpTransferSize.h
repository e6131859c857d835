#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The size a server announces in its reply to a retrieve, as most servers word it:
// "150 Opening BINARY mode data connection for f.zip (1048576 bytes)." Only the reply's first
// line is looked at; none when it names no size.
std::optional<std::int64_t> AnnouncedTransferSize(std::string_view reply);

// What the count a server announced for a transfer means for it.
struct FtpTransferCount
{
    std::optional<std::uint64_t> toCome; // the bytes the transfer must bring; none: its end says
    std::int64_t wholeSize = -1; // the whole file's size, -1 while none is known
    bool fileChanged = false; // the count belongs to another file than the part file's
};

// The meaning of `announced` (AnnouncedTransferSize) for a transfer from byte `offset` (0: the
// whole file), of a file whose size an earlier session announced as `wholeSize` (-1: none did).
// From byte 0 the count is the whole file's. After a restart servers differ: a count equal to the
// earlier one is the whole file's size, one equal to that less the offset is the rest's; any
// other means the file changed. A restart with no earlier count keeps to the transfer's end.
FtpTransferCount ExpectedTransfer(
    std::optional<std::int64_t> announced, std::uint64_t offset, std::int64_t wholeSize);
