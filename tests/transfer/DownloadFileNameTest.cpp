#include "transfer/DownloadFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase
{
    const char *what;
    const char *name;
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
    for (const auto &[what, name, number, expected] : kNames)
        EXPECT_EQ(NumberedFileName(name, number), expected) << what;
}

} // namespace
