#include "desktop/AutostartEntry.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "system/AtomicReplace.h"
#include "system/Files.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace AutostartEntry {

namespace {

// The line that marks an entry as the one this program wrote.
constexpr const char *kOwnMark = "X-Dawnfetch-List=true";
// The largest entry that is read.
constexpr std::size_t kMostEntryBytes = std::size_t {64} * 1024;

std::string ConfigFolder()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

// Only a regular file of at most kMostEntryBytes can be ours: a link, a FIFO or a device at the
// name is somebody else's, and is neither read nor waited on.
bool IsOurs(const std::string &path)
{
    std::string text;
    return ReadRegularFile(path, kMostEntryBytes, text) == RegularFileRead::Read
        && text.find(kOwnMark) != std::string::npos;
}

bool MakeFolder(const std::string &path)
{
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string DefaultPath()
{
    return ConfigFolder() + "/autostart/" + kFileName;
}

std::string Text()
{
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Dawnfetch\n"
                       "Comment=Goes on with the downloads waiting in the list\n"
                       "Exec=dawnfetch --minimized\n"
                       "Icon=")
        + kDawnfetchAppId + "\nTerminal=false\nNoDisplay=true\n" + kOwnMark + "\n";
}

bool IsAllowed(const SettingsStore &settings)
{
    return settings.ReadString(SettingsKeys::kSectionSettings, SettingsKeys::kStartWithList)
        != SettingsKeys::kSwitchOff;
}

bool Update(const std::string &path, bool wanted)
{
    struct stat status
    {
    };
    const bool exists = lstat(path.c_str(), &status) == 0;
    if (!wanted) {
        if (!exists)
            return true;
        return !IsOurs(path) || unlink(path.c_str()) == 0;
    }
    if (exists && !IsOurs(path))
        return false;
    if (exists)
        return true;
    const std::string folder = FolderOf(path);
    MakeFolder(FolderOf(folder));
    MakeFolder(folder);
    ReplaceOptions options;
    options.mode = S_IRUSR | S_IWUSR;
    return ReplaceFileAtomically(path, Text(), options);
}

} // namespace AutostartEntry
