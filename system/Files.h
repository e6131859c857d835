#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

// Whole files and folder paths.

enum class FileRead {
    Read,
    // No file of that name.
    Missing,
    // There, but not readable as a file: no permission, a folder, a read that failed.
    Failed,
};

// Reads the whole file at `path` into `text`, which is left empty unless it is read.
FileRead ReadWholeFile(const std::string &path, std::string &text);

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

// Reads `fd` to its end, appending to `text`. False when a read fails.
bool ReadToEnd(int fd, std::string &text);

// Writes all of `bytes` to `fd`, going on after an interrupted or partial write. False when a
// write fails.
bool WriteAll(int fd, std::string_view bytes);

// The folder that holds `path`: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string &path);

// Makes the folder `path` and each missing folder above it with `mode` (less the umask). True
// when `path` is a folder now.
bool MakeFolders(const std::string &path, mode_t mode = 0777);
