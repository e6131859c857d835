#include "tests/support/servers/TestFiles.h"

#include "tests/support/Files.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace {

constexpr std::size_t kZeroRunLength = 4096;
constexpr std::size_t kHeaderEndOffset = 100;
constexpr char kHeaderEnd[] = "\r\n\r\n";

// splitmix64: small, fast, and good enough to make every byte value appear.
std::uint64_t NextRandom(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

std::string TestFileBytes(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t value = NextRandom(state);
        for (std::size_t k = 0; k < 8 && i + k < size; ++k)
            bytes[i + k] = static_cast<char>((value >> (8 * k)) & 0xff);
    }
    if (size > 0)
        bytes[0] = '\0';
    if (size >= kHeaderEndOffset + sizeof kHeaderEnd)
        std::copy_n(kHeaderEnd, sizeof kHeaderEnd - 1, bytes.begin() + kHeaderEndOffset);
    if (size >= 2 * kZeroRunLength)
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(size / 2), kZeroRunLength, '\0');
    return bytes;
}

void WriteTestFile(const std::filesystem::path &path, std::size_t size, std::uint32_t seed)
{
    const std::string bytes = TestFileBytes(size, seed);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("could not write " + path.string());
    }
    std::error_code error;
    std::filesystem::permissions(path,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
            | std::filesystem::perms::group_read | std::filesystem::perms::others_read,
        error);
    if (error)
        throw std::runtime_error("could not make " + path.string() + " readable");
}

std::string FileDifference(
    const std::filesystem::path &expected, const std::filesystem::path &actual)
{
    for (const auto &path : {expected, actual}) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return "no file " + path.string();
    }
    const std::string want = ReadFileText(expected);
    const std::string got = ReadFileText(actual);
    const auto [wantAt, gotAt] = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
    if (wantAt == want.end() && gotAt == got.end())
        return {};
    std::ostringstream text;
    text << actual.filename().string() << " has " << got.size() << " bytes, "
         << expected.filename().string() << " has " << want.size() << "; first difference at byte "
         << (wantAt - want.begin());
    return text.str();
}
