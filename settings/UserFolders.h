#pragma once

#include <functional>
#include <optional>
#include <string>

// The user's folders as the XDG base-directory and user-dirs rules find them, from the
// environment (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME) and the config folder's
// user-dirs.dirs.
struct UserFolderRules
{
    // The value of an environment variable; nothing when it is unset.
    std::function<std::optional<std::string>(const char *name)> environment;
    // The whole text of a file; nothing when it can't be read.
    std::function<std::optional<std::string>(const std::string &path)> readFile;
};

// The process's own environment and files.
UserFolderRules SystemFolderRules();

// The home folder: HOME with its redundant slashes and dots taken out; "/" without one.
std::string HomeFolder(const UserFolderRules &rules);
// XDG_CONFIG_HOME, else HOME/.config: where the settings file lives.
std::string ConfigFolder(const UserFolderRules &rules);
// XDG_DATA_HOME, else HOME/.local/share: where the key file lives.
std::string DataFolder(const UserFolderRules &rules);
// XDG_STATE_HOME when it is an absolute path, else HOME/.local/state: where the program keeps
// what it did (the nights' summaries).
std::string StateFolder(const UserFolderRules &rules);
// The last XDG_DESKTOP_DIR line of user-dirs.dirs ("$HOME" at its start standing for the home
// folder, quotes and a trailing slash taken off), else HOME/Desktop. Not made.
std::string DesktopFolder(const UserFolderRules &rules);
// The same for XDG_DOWNLOAD_DIR, else HOME/Downloads: the Download folder. Not made.
std::string DownloadFolderOf(const UserFolderRules &rules);

// The user's Desktop folder (the desktop environment's own, XDG_DESKTOP_DIR), where downloads
// go. Created where it is missing, since users expect to find their file there; where that
// fails, the home folder. Never empty.
std::string UserDesktopFolder();
