/*
 * Pins down by tables of cases where a number goes in a file name and how a long name is cut. The
 * two work in a chain: FittingFileName leaves enough bytes free for NumberedFileName and then
 * PartFileName to add theirs without passing the limit. The second test runs that chain with the
 * number 9999 to prove the reserve is enough.
 */
#include "transfer/DownloadFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase
{
    const char *what;
    const char *name;
    // 1 stands for the plain name, so the first numbered form is " (2)".
    unsigned number;
    const char *expected;
};

constexpr NameCase kNames[] = {
    {"the first choice is the name itself", "setup-2.5.zip", 1, "setup-2.5.zip"},
    {"the number goes before the extension", "setup-2.5.zip", 2, "setup-2.5 (2).zip"},
    {"the fixed name of a server's top page", "top_dir.html", 2, "top_dir (2).html"},
    {"numbers keep counting", "top_dir.html", 17, "top_dir (17).html"},
    {"a name without extension gets the number at its end", "directory", 2, "directory (2)"},
    {"a compressed tar archive keeps both extensions", "linux-6.1.tar.xz", 2,
        "linux-6.1 (2).tar.xz"},
    {"in any letter case", "backup.TAR.GZ", 3, "backup (3).TAR.GZ"},
    {"other double extensions keep the last only", "notes.txt.gz", 2, "notes.txt (2).gz"},
    {"a leading dot is no extension", ".profile", 2, ".profile (2)"},
    {"but a later dot is", ".config.json", 2, ".config (2).json"},
    {"a dot at the end is no extension", "file.", 2, "file. (2)"},
    {"a blank after the last dot makes it no extension", "v1.2 final", 2, "v1.2 final (2)"},
    {"a query after the last dot stays with it", "get.php?id=7", 2, "get (2).php?id=7"},
    {"a bare .tar.gz is a hidden file with one extension", ".tar.gz", 2, ".tar (2).gz"},
};

TEST(DownloadFileNameTest, NumberedNamesKeepTheExtension)
{
    // The binding goes by position, so its names must keep the order of the fields in NameCase.
    for (const auto &[what, name, number, expected] : kNames)
        EXPECT_EQ(NumberedFileName(name, number), expected) << what;
}

TEST(DownloadFileNameTest, ANameTooLongIsCutBeforeItsExtensionAtACharacterBoundary)
{
    // eCryptfs allows 143 bytes; " (9999)" and ".part" add 12.
    constexpr std::size_t kMax = 143;
    const std::string e = "\u00e9"; // two bytes
    std::string accented;
    for (int i = 0; i < 100; ++i)
        accented += e;
    // The fitted name may have 143 - 12 = 131 bytes. ".zip" takes 4 of them and leaves 127 for the
    // stem, ".tar.gz" takes 7 and leaves 124.
    const struct
    {
        const char *what;
        std::string name;
        std::string fitted;
    } cases[] = {
        {"a name that fits stays", "setup-2.5.zip", "setup-2.5.zip"},
        {"the longest that fits", std::string(127, 'a') + ".zip", std::string(127, 'a') + ".zip"},
        {"one byte more", std::string(128, 'a') + ".zip", std::string(127, 'a') + ".zip"},
        {"far past the limit", std::string(300, 'a') + ".tar.gz",
            std::string(124, 'a') + ".tar.gz"},
        {"no extension", std::string(200, 'b'), std::string(131, 'b')},
        // 127 bytes before ".zip" would end inside a character.
        {"a character is never split", "x" + accented + ".zip",
            "x" + accented.substr(0, 126) + ".zip"},
        {"an extension that leaves no room is cut with the rest", "a." + std::string(200, 'z'),
            "a." + std::string(129, 'z')},
    };
    for (const auto &[what, name, fitted] : cases) {
        EXPECT_EQ(FittingFileName(name, kMax), fitted) << what;
        // The longest form a name can take here: 131 bytes, 7 for " (9999)" and 5 for ".part" make
        // exactly 143.
        EXPECT_LE(PartFileName(NumberedFileName(FittingFileName(name, kMax), 9999)).size(), kMax)
            << what;
    }
}

} // namespace
