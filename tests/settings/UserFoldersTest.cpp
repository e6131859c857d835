// The user's folders from the environment and user-dirs.dirs, against the paths expected and the
// paths Qt's QStandardPaths and QSettings give in the same environment.
#include "settings/UserFolders.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "tests/support/TempDir.h"

#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

// One environment and the folders it has to give. Paths are kept as text with a placeholder
// because the temporary folder is known only once the test runs.
struct FolderCase
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold
    // nothing but letters, digits and underscores, as GoogleTest demands.
    const char *name;
    // Paths below the case's own folder; "<base>" stands for it.
    std::string home;
    // Without a value the variable is removed from the environment; an empty string sets it to
    // nothing. EmptyXdgVariablesCountAsUnset depends on that difference.
    std::optional<std::string> configHome;
    std::optional<std::string> dataHome;
    // Without a value neither the file nor the config folder is created, which leaves the lookup
    // to its defaults.
    std::optional<std::string> userDirs; // written into the config folder's user-dirs.dirs
    std::string desktop;
    std::string config;
    std::string data;
};

// The expected columns hold the normalised form: "<base>//home/./" goes into HOME as it stands,
// yet the folders must come back below "<base>/home".
const FolderCase kCases[] = {
    {"OnlyHome", "<base>/home", {}, {}, {}, "<base>/home/Desktop", "<base>/home/.config",
        "<base>/home/.local/share"},
    {"XdgConfigAndDataHome", "<base>/home", "<base>/cfg", "<base>/data", {}, "<base>/home/Desktop",
        "<base>/cfg", "<base>/data"},
    {"EmptyXdgVariablesCountAsUnset", "<base>/home", "", "", {}, "<base>/home/Desktop",
        "<base>/home/.config", "<base>/home/.local/share"},
    {"DesktopUnderHome", "<base>/home", {}, {},
        "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n",
        "<base>/home/Schreibtisch", "<base>/home/.config", "<base>/home/.local/share"},
    {"DesktopElsewhere", "<base>/home", {}, {}, "XDG_DESKTOP_DIR=\"<base>/desk\"\n", "<base>/desk",
        "<base>/home/.config", "<base>/home/.local/share"},
    {"TrailingSlash", "<base>/home", {}, {}, "XDG_DESKTOP_DIR=\"$HOME/Desk/\"\n",
        "<base>/home/Desk", "<base>/home/.config", "<base>/home/.local/share"},
    {"WithoutQuotes", "<base>/home", {}, {}, "XDG_DESKTOP_DIR=$HOME/Plain\n", "<base>/home/Plain",
        "<base>/home/.config", "<base>/home/.local/share"},
    {"LastLineCounts", "<base>/home", {}, {},
        "XDG_DESKTOP_DIR=\"$HOME/First\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n", "<base>/home/Second",
        "<base>/home/.config", "<base>/home/.local/share"},
    {"NoDesktopLine", "<base>/home", {}, {}, "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
        "<base>/home/Desktop", "<base>/home/.config", "<base>/home/.local/share"},
    {"IndentedLineIsNotRead", "<base>/home", {}, {}, "  XDG_DESKTOP_DIR=\"$HOME/Indented\"\n",
        "<base>/home/Desktop", "<base>/home/.config", "<base>/home/.local/share"},
    {"WindowsLineEnds", "<base>/home", {}, {}, "XDG_DESKTOP_DIR=\"$HOME/Crlf\"\r\n",
        "<base>/home/Crlf", "<base>/home/.config", "<base>/home/.local/share"},
    {"UserDirsOfXdgConfigHome", "<base>/home", "<base>/cfg", {},
        "XDG_DESKTOP_DIR=\"$HOME/FromCfg\"\n", "<base>/home/FromCfg", "<base>/cfg",
        "<base>/home/.local/share"},
    {"HomeWithRedundantSlashes", "<base>//home/./", {}, {}, "XDG_DESKTOP_DIR=\"$HOME/D\"\n",
        "<base>/home/D", "<base>/home/.config", "<base>/home/.local/share"},
};

// Puts the real folder in place of the marker wherever it stands. The search starts from the
// beginning after each replacement, so `base` must not contain the marker itself, or the loop
// would not end.
std::string Expand(const std::string &text, const std::string &base)
{
    std::string expanded = text;
    // The 6 is the length of "<base>": with base "/tmp/x", "<base>/home" becomes "/tmp/x/home".
    // Text without the marker, the empty string included, comes back unchanged.
    for (std::size_t at; (at = expanded.find("<base>")) != std::string::npos;)
        expanded.replace(at, 6, base);
    return expanded;
}

// Changes the environment of the whole process and nothing puts it back, so a test has to set or
// clear the variables its result depends on before it asks for a folder.
void SetOrUnset(const char *name, const std::optional<std::string> &value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

class UserFolders : public testing::TestWithParam<FolderCase>
{
};

// Builds the row's environment and files first, then compares the results twice: with the row's
// own expectations, and with what Qt reports. The second comparison catches a row whose
// expectation is itself mistaken.
TEST_P(UserFolders, AreThoseTheWindowFound)
{
    const FolderCase &row = GetParam();
    TempDir dir;
    const std::string base = dir.Path().string();
    const std::string home = Expand(row.home, base);
    std::filesystem::create_directories(home);
    // An empty value is expanded too and stays an empty value, so it still reaches the environment
    // as a variable set to nothing.
    const auto configHome =
        row.configHome ? std::optional(Expand(*row.configHome, base)) : std::nullopt;
    SetOrUnset("HOME", home);
    SetOrUnset("XDG_CONFIG_HOME", configHome);
    SetOrUnset(
        "XDG_DATA_HOME", row.dataHome ? std::optional(Expand(*row.dataHome, base)) : std::nullopt);
    const std::string config = Expand(row.config, base);
    // The file goes into the folder the row expects as config folder, so UserDirsOfXdgConfigHome
    // puts it in "<base>/cfg" and passes only if the lookup follows XDG_CONFIG_HOME. "$HOME" is
    // written literally, for the code under test to resolve.
    if (row.userDirs) {
        std::filesystem::create_directories(config);
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the folders are looked up. Binary mode keeps the "\r\n" of WindowsLineEnds
        // as written.
        std::ofstream(config + "/user-dirs.dirs", std::ios::binary) << Expand(*row.userDirs, base);
    }

    const UserFolderRules rules = SystemFolderRules();
    EXPECT_EQ(DesktopFolder(rules), Expand(row.desktop, base));
    EXPECT_EQ(ConfigFolder(rules), config);
    EXPECT_EQ(DataFolder(rules), Expand(row.data, base));
    // These two defaults are given no rules, so they show that the settings file and the key file
    // follow the same environment as the folders above.
    EXPECT_EQ(FileSettingsStore::DefaultFilePath(),
        config + "/Orrin Software Corporation/Dawnfetch.conf");
    EXPECT_EQ(
        DataProtector::DefaultKeyFilePath(), Expand(row.data, base) + "/Dawnfetch/settings.key");

    // What Qt finds in the same environment.
    EXPECT_EQ(DesktopFolder(rules),
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString());
    EXPECT_EQ(DataFolder(rules),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
    // QSettings puts the file in this folder (and keeps the first one it found for the life of
    // the process, so it is not asked itself here).
    EXPECT_EQ(ConfigFolder(rules),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Environments, UserFolders, testing::ValuesIn(kCases),
    [](const testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

TEST(UserFolders, ARelativeXdgConfigHomeCountsFromTheHomeFolderForTheSettingsFileOnly)
{
    // QSettings put the file under the home folder; QStandardPaths, which finds user-dirs.dirs,
    // takes the relative folder as it stands.
    TempDir dir;
    ::setenv("HOME", dir.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", "relative-config", 1);
    ::unsetenv("XDG_DATA_HOME");
    // HOME is the temporary folder, so the relative value has to be joined to it here.
    EXPECT_EQ(FileSettingsStore::DefaultFilePath(),
        dir.File("relative-config/Orrin Software Corporation/Dawnfetch.conf"));
    // The same value comes back without the home folder in front, which matches Qt's answer below.
    EXPECT_EQ(ConfigFolder(SystemFolderRules()), "relative-config");
    EXPECT_EQ(ConfigFolder(SystemFolderRules()),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString());
}

// Covers both outcomes in one home folder: first a desktop that can be created, then one that
// cannot.
TEST(UserDesktopFolder, IsMadeWhereItIsMissingElseTheHomeFolder)
{
    TempDir dir;
    ::setenv("HOME", dir.Path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserDesktopFolder(), dir.File("Desktop"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("Desktop")));
    // An output stream creates no folders, so this one must exist before user-dirs.dirs is written
    // into it.
    std::filesystem::create_directories(dir.File(".config"));
    // A regular file in the place of a parent folder makes "plain/Desk" impossible to create,
    // which forces the fallback to the home folder.
    std::ofstream(dir.File("plain")) << "x";
    std::ofstream(dir.File(".config/user-dirs.dirs")) << "XDG_DESKTOP_DIR=\"$HOME/plain/Desk\"\n";
    EXPECT_EQ(UserDesktopFolder(), dir.Path().string());
}

} // namespace

// Uses made-up rules instead of the process environment, so the paths need not exist and no
// variable is changed.
TEST(UserFolders, TheStateFolderIsXdgStateHomeWhenAbsoluteElseUnderHome)
{
    const struct
    {
        std::optional<std::string> stateHome;
        std::string expected;
    } rows[] = {
        {std::nullopt, "/home/me/.local/state"},
        {"", "/home/me/.local/state"},
        {"relative/state", "/home/me/.local/state"},
        {"/var/state/me", "/var/state/me"},
    };
    for (const auto &row : rows) {
        // The first callable answers for variables, and the second returns nothing whatever it is
        // asked, so the result rests on HOME and XDG_STATE_HOME alone.
        const UserFolderRules rules {
            [&row](const char *name) -> std::optional<std::string> {
                if (std::string(name) == "HOME")
                    return "/home/me";
                if (std::string(name) == "XDG_STATE_HOME")
                    return row.stateHome;
                return std::nullopt;
            },
            [](const std::string &) { return std::optional<std::string>(); },
        };
        // The "(unset)" in the message tells the row without a value from the row with an empty
        // one.
        EXPECT_EQ(StateFolder(rules), row.expected) << row.stateHome.value_or("(unset)");
    }
}
