#include "system/Files.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(Files, AWholeFileIsReadOrSaysWhyNot)
{
    const TempDir folder;
    WriteFileText(folder.File("file"), std::string("two\nlines\0and a NUL", 19));
    std::filesystem::create_directory(folder.File("folder"));
    struct Row
    {
        const char *name;
        FileRead read;
        std::string text;
    };
    const Row rows[] = {
        {"file", FileRead::Read, std::string("two\nlines\0and a NUL", 19)},
        {"missing", FileRead::Missing, ""},
        {"folder", FileRead::Failed, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = "what was there before";
        EXPECT_EQ(ReadWholeFile(folder.File(row.name), text), row.read);
        EXPECT_EQ(text, row.text);
    }
}

TEST(Files, TheFolderOfAPath)
{
    EXPECT_EQ(FolderOf("/home/me/.config/Dawnfetch.conf"), "/home/me/.config");
    EXPECT_EQ(FolderOf("/list"), "/");
    EXPECT_EQ(FolderOf("list"), ".");
    EXPECT_EQ(FolderOf("folder/list"), "folder");
}

TEST(Files, FoldersAreMadeWithTheFoldersAboveThem)
{
    const TempDir folder;
    EXPECT_TRUE(MakeFolders(folder.File("a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("a/b/c")));
    EXPECT_TRUE(MakeFolders(folder.File("a/b/c")));
    WriteFileText(folder.File("plain"), "x");
    EXPECT_FALSE(MakeFolders(folder.File("plain")));
    EXPECT_FALSE(MakeFolders(folder.File("plain/below")));
}
