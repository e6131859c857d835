#include "tests/support/CliRun.h"
#include "tests/support/Files.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kLocating = "Locating specified file on the Web. Please wait.";
// A folder in which no one, root included, can make a file.
constexpr const char *kNoFilesFolder = "/sys/kernel";

// Where a run saves its file, by the "Save downloads in:" setting or --output-folder.
struct FolderCase
{
    const char *name;
    const char *saveIn; // the setting's value; nullptr: none stored
    const char *folder; // the picked folder or --output-folder, in the home folder
    bool given; // passed as --output-folder rather than stored
    // How the folder is before the run.
    enum class Before { Missing, Made, ReadOnly } before;
    const char *savedIn; // where the file lands, in the home folder; nullptr: nowhere
    const char *where; // the success line's end, or the failure's; "HOME" stands for the home
};

const FolderCase kCases[] = {
    {"the Desktop by default", nullptr, nullptr, false, FolderCase::Before::Missing, "Desktop",
        "on your Desktop"},
    {"the Desktop chosen", "Desktop", nullptr, false, FolderCase::Before::Missing, "Desktop",
        "on your Desktop"},
    {"the Download folder of user-dirs.dirs, made", "Downloads", nullptr, false,
        FolderCase::Before::Missing, "Téléchargements", "in Téléchargements"},
    {"a picked folder", "Folder", "Films", false, FolderCase::Before::Made, "Films",
        "in HOME/Films"},
    {"a picked folder that vanished is not made", "Folder", "Gone", false,
        FolderCase::Before::Missing, nullptr, "Could not create file in HOME/Gone"},
    {"a picked folder that can't be written to", "Folder", "Locked", false,
        FolderCase::Before::ReadOnly, nullptr, "Could not create file in HOME/Locked"},
    {"--output-folder over the setting", "Downloads", "Here", true, FolderCase::Before::Made,
        "Here", "in HOME/Here"},
    {"--output-folder that is missing", nullptr, "Nowhere", true, FolderCase::Before::Missing,
        nullptr, "Could not create file in HOME/Nowhere"},
};

std::string WithHome(std::string text, const std::string &home)
{
    if (const std::size_t at = text.find("HOME"); at != std::string::npos)
        text.replace(at, 4, home);
    return text;
}

TEST(DawnfetchCliFolder, EachRunSavesWhereTheSettingOrTheOptionSays)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "folder.bin", 300'000, 7);
    const std::string address = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/folder.bin";
    for (const FolderCase &row : kCases) {
        SCOPED_TRACE(row.name);
        // Root writes into a folder whatever its mode says, but makes no file in sysfs: there a
        // folder of /sys stands for one it may not write to.
        const bool asRoot = row.before == FolderCase::Before::ReadOnly && ::geteuid() == 0;
        // Without sysfs the row is left out.
        if (asRoot && !std::filesystem::is_directory(kNoFilesFolder))
            continue;
        CliRun cli;
        const std::filesystem::path home = cli.m_home.Path();
        std::ofstream(home / ".config" / "user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements/\"\n";
        if (row.saveIn)
            cli.m_settings.WriteString("Settings", "SaveIn", row.saveIn);
        std::optional<std::filesystem::path> folder;
        if (row.folder) {
            folder = asRoot ? std::filesystem::path(kNoFilesFolder) : home / row.folder;
            if (!row.given)
                cli.m_settings.WriteString("Settings", "SaveFolder", folder->string());
            if (row.before == FolderCase::Before::Made)
                std::filesystem::create_directory(*folder);
            if (row.before == FolderCase::Before::ReadOnly && !asRoot) {
                std::filesystem::create_directory(*folder);
                ::chmod(folder->c_str(), 0555);
            }
        }
        std::vector<std::string> arguments {"--retries", "0"};
        if (row.given)
            arguments.insert(arguments.end(), {"--output-folder", folder->string()});
        arguments.push_back(address);
        const int status = cli.Run(arguments);
        const std::string where = asRoot ? std::string("Could not create file in ") + kNoFilesFolder
                                         : WithHome(row.where, home.string());
        if (row.savedIn) {
            EXPECT_EQ(status, 0) << cli.Errors();
            EXPECT_EQ(cli.Output(),
                std::string(kLocating) + "\nSuccessful download of folder.bin from 127.0.0.1. "
                    + "You will find it " + where + "\n");
            EXPECT_EQ(
                FileDifference(nginx.RootDir() / "folder.bin", home / row.savedIn / "folder.bin"),
                "");
            // Its part file and checkpoint went with it.
            EXPECT_FALSE(std::filesystem::exists(home / row.savedIn / "folder.bin.part"));
        } else {
            EXPECT_EQ(status, 1) << cli.Errors();
            EXPECT_EQ(cli.Output(),
                std::string(kLocating) + "\nfolder.bin from 127.0.0.1: " + where
                    + "\nFailed to download folder.bin from 127.0.0.1\nDownload failed. Would "
                      "you like to save this address in the Clipboard? No\n");
            EXPECT_EQ(std::filesystem::exists(*folder), row.before != FolderCase::Before::Missing);
        }
        // Nothing went anywhere else.
        if (!row.savedIn || std::string(row.savedIn) != "Desktop") {
            EXPECT_FALSE(std::filesystem::exists(home / "Desktop" / "folder.bin"));
        }
        if (folder && !asRoot)
            ::chmod(folder->c_str(), 0755);
    }
}

} // namespace
