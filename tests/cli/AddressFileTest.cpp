/*
 * Checks how lists of addresses are read, from an open descriptor and from a file by its path. The
 * first test sends small texts through a pipe in pieces of several sizes and expects the same
 * addresses each time. The other two give input that is endless or far too long and expect reading
 * to stop early, once with an error and once with the addresses found so far.
 */
#include "app/cli/AddressFile.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Reads `bytes` through a pipe that a writer fills in pieces of `piece` bytes.
bool ReadThroughPipe(const std::string &bytes, std::size_t piece,
    std::vector<std::string> &addresses, std::string &error)
{
    int pipe[2] = {-1, -1};
    if (::pipe(pipe) != 0)
        return false;
    // Written from a second thread, so that a pipe that fills up waits for the reader instead of
    // blocking the test. Closing the end tells the reader that the list is over.
    std::thread writer([&bytes, piece, out = pipe[1]] {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::string part = bytes.substr(at, piece);
            if (::write(out, part.data(), part.size()) < 0)
                break;
        }
        ::close(out);
    });
    const bool read = AddressFile::ReadFrom(pipe[0], "list", addresses, error);
    writer.join();
    ::close(pipe[0]);
    return read;
}

TEST(AddressFile, ReadsLinesWhateverPiecesThePipeGivesThem)
{
    const struct
    {
        const char *name;
        std::string bytes;
        std::vector<std::string> addresses;
    } cases[] = {
        {"a byte-order mark is skipped", "\xEF\xBB\xBFhttp://a/b\n", {"http://a/b"}},
        {"only at the start", "http://a/b\n\xEF\xBB\xBFhttp://c/d",
            {"http://a/b", "\xEF\xBB\xBFhttp://c/d"}},
        {"a beginning like the mark is kept", "\xEF\xBBx\n", {"\xEF\xBBx"}},
        {"a file of the mark's first bytes alone", "\xEF\xBB", {"\xEF\xBB"}},
        {"blanks, comments and a last line without a break",
            " # a comment\r\n\t http://a/b \r\n\nftp://c/d", {"http://a/b", "ftp://c/d"}},
    };
    for (const auto &c : cases) {
        // Pieces of one and two bytes split the three-byte mark and the CR LF pairs between reads;
        // 4096 takes each of these texts whole.
        for (const std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(4096)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            std::vector<std::string> addresses;
            std::string error;
            EXPECT_TRUE(ReadThroughPipe(c.bytes, piece, addresses, error)) << error;
            EXPECT_EQ(addresses, c.addresses);
        }
    }
}

TEST(AddressFile, StandardInputThatNeverEndsStopsAtItsFirstLine)
{
    // Gives zero bytes without end and never a line break, so without a limit on the line's length
    // this read would not return.
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    std::vector<std::string> addresses;
    std::string error;
    EXPECT_FALSE(AddressFile::ReadFrom(zero, "standard input", addresses, error));
    ::close(zero);
    EXPECT_EQ(error, "standard input: line 1 is too long");
}

TEST(AddressFile, StopsAtAnAddressLongerThanAnyAddressMayBe)
{
    // The check refuses it; what follows is not kept.
    std::string bytes = "http://a/b\nhttp://a/" + std::string(200, 'x') + "\n";
    for (int i = 0; i < 1000; ++i)
        bytes += "http://c/" + std::string(1000, 'y') + "\n";
    TempDir folder;
    std::ofstream(folder.File("list.txt")) << bytes;
    std::vector<std::string> addresses;
    std::string error;
    EXPECT_TRUE(AddressFile::Read(folder.File("list.txt"), addresses, error)) << error;
    // The 209-character address is kept as the last one, and none of the thousand lines after it.
    ASSERT_EQ(addresses.size(), 2U);
    EXPECT_EQ(addresses[1], "http://a/" + std::string(200, 'x'));
}

} // namespace
