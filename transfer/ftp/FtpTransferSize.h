#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The size a server announces in its reply to a retrieve, in the forms servers word it exactly:
// "150 Opening BINARY mode data connection for f.zip (1048576 bytes)." on the reply's first line
// (vsftpd, proftpd), or a line "150 1048576 bytes to download" (pure-ftpd), which may end a
// multi-line reply. A count in kbytes ("150 10239.0 kbytes to download") is rounded, and no size;
// none either when the reply names no size.
std::optional<std::int64_t> AnnouncedTransferSize(std::string_view reply);

// The size a reply to SIZE gives: "213 1048576"; none for any other reply.
std::optional<std::int64_t> SizeReplySize(int code, std::string_view reply);

// What the sizes a server gave for a transfer mean for it.
struct FtpTransferCount
{
    std::optional<std::uint64_t> toCome; // the bytes the transfer must bring; none: its end says
    std::int64_t wholeSize = -1; // the whole file's size, -1 while none is known
    bool fileChanged = false; // the sizes belong to another file than the part file's
};

// The meaning of `announced` (AnnouncedTransferSize) and `size` (SizeReplySize, the whole file's)
// for a transfer from byte `offset` (0: the whole file), of a file whose size an earlier session
// gave as `wholeSize` (-1: none did). From byte 0 the count and the size are the whole file's.
// After a restart servers differ: a count equal to the whole file's size is that size, one equal
// to that less the offset is the rest's; any other means the file changed, as does a size that
// differs from the earlier one or from the count. A restart with no size known keeps to the
// transfer's end.
FtpTransferCount ExpectedTransfer(std::optional<std::int64_t> announced,
    std::optional<std::int64_t> size, std::uint64_t offset, std::int64_t wholeSize);
