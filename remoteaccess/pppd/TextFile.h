#pragma once

#include <string>

// Reads the whole file at `path` into `text`. Returns false (and leaves `text` empty) when the
// file can't be opened or read, a folder included.
bool ReadTextFile(const std::string &path, std::string &text);
