#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// Generated binary files for download tests, and their comparison.

// Big enough that a download runs through thousands of receives.
constexpr std::size_t kLargeTestFileSize = 5 * 1024 * 1024 + 321;

// size bytes made from seed, the same for the same seed. They hold every byte value, zero bytes
// included: the first byte is 0, a run of zero bytes sits in the middle, and an early CR LF CR LF
// looks like the end of an HTTP header to a client that searches the body for one.
std::string TestFileBytes(std::size_t size, std::uint32_t seed);

// Writes TestFileBytes(size, seed) to path, readable by everyone (FTP servers serve only
// world-readable files to anonymous users). Throws std::runtime_error when it can't.
void WriteTestFile(const std::filesystem::path &path, std::size_t size, std::uint32_t seed);

// Empty when actual holds exactly the bytes of expected; otherwise what differs (a missing file,
// the sizes, the first differing offset), for a test's failure message:
//   EXPECT_EQ(FileDifference(source, downloaded), "");
std::string FileDifference(
    const std::filesystem::path &expected, const std::filesystem::path &actual);
