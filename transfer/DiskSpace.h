#pragma once

#include <cstdint>

// The failure of an attempt that would not fit: the file system holds less room than the bytes
// the server has announced and the download does not have yet. Final: waiting makes no room.
inline constexpr const char *kNotEnoughDiskSpace = "Not enough disk space for the file";

// Whether the file system of the open file or folder `fd` has room for `bytesToCome` more
// bytes, counting the room this process may use (root may use the blocks the file system keeps
// back). True when the file system can't tell: writing will show.
bool HasRoomFor(int fd, std::uint64_t bytesToCome);
