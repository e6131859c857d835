#pragma once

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
