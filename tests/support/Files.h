#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A test's whole files.

// The whole file; empty when it can't be read.
std::string ReadFileText(const std::filesystem::path &path);

// Puts `text` in place of what the file held, making it where it is missing.
void WriteFileText(const std::filesystem::path &path, std::string_view text);

// The file's size; 0 when it is missing.
std::uintmax_t SizeOf(const std::filesystem::path &file);

// How many entries the folder holds; 0 when it can't be read.
std::size_t EntriesIn(const std::filesystem::path &folder);
