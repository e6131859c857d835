#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

// The file helpers the stores of the settings folder share.

// Writes all of `bytes` to `fd`, going on after an interrupted or partial write. False when a
// write fails.
bool WriteAll(int fd, std::string_view bytes);

// Makes the folder `path` and each missing folder above it with `mode` (less the umask). True
// when `path` is a folder now.
bool MakeFolders(const std::string &path, mode_t mode = 0777);

// What ReadRegularFile found at a path.
enum class RegularFileRead {
    Read,
    Missing, // nothing at the path
    Unreadable, // a link, a folder, a FIFO, a device, or a file that could not be read
    TooLarge, // a regular file of more than the limit
};

// Reads the regular file at `path` whole into `text`, when it holds at most `limit` bytes. Never
// follows a symbolic link at `path`, never waits on a FIFO or a device, and reads nothing that is
// not a regular file. `text` is empty unless the answer is Read.
RegularFileRead ReadRegularFile(const std::string &path, std::size_t limit, std::string &text);
