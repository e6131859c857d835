#include "settings/UserFolders.h"

#include "system/Files.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

std::string NonEmpty(const UserFolderRules &rules, const char *name)
{
    return rules.environment(name).value_or(std::string());
}

// A path with "//", "." and ".." taken out, and no slash at its end (but "/" itself).
std::string CleanPath(const std::string &path)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    const bool absolute = path.starts_with('/');
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string clean = absolute ? "/" : "";
    for (const std::string &part : parts) {
        if (!clean.empty() && clean.back() != '/')
            clean += '/';
        clean += part;
    }
    return clean.empty() ? std::string(".") : clean;
}

} // namespace

UserFolderRules SystemFolderRules()
{
    return {
        [](const char *name) -> std::optional<std::string> {
            const char *value = std::getenv(name);
            if (!value)
                return std::nullopt;
            return std::string(value);
        },
        [](const std::string &path) -> std::optional<std::string> {
            std::string text;
            if (ReadWholeFile(path, text) != FileRead::Read)
                return std::nullopt;
            return text;
        },
    };
}

std::string HomeFolder(const UserFolderRules &rules)
{
    const std::string home = NonEmpty(rules, "HOME");
    return home.empty() ? std::string("/") : CleanPath(home);
}

std::string ConfigFolder(const UserFolderRules &rules)
{
    const std::string config = NonEmpty(rules, "XDG_CONFIG_HOME");
    return config.empty() ? HomeFolder(rules) + "/.config" : config;
}

std::string DataFolder(const UserFolderRules &rules)
{
    const std::string data = NonEmpty(rules, "XDG_DATA_HOME");
    return data.empty() ? HomeFolder(rules) + "/.local/share" : data;
}

std::string StateFolder(const UserFolderRules &rules)
{
    // The rules ignore a relative path there.
    const std::string state = NonEmpty(rules, "XDG_STATE_HOME");
    return state.starts_with('/') ? state : HomeFolder(rules) + "/.local/state";
}

namespace {

// The last XDG_`name`_DIR line of user-dirs.dirs, else HOME/`fallback`.
std::string UserDirectory(const UserFolderRules &rules, std::string_view name, const char *fallback)
{
    std::optional<std::string> found;
    if (const auto text = rules.readFile(ConfigFolder(rules) + "/user-dirs.dirs")) {
        std::istringstream lines(*text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.ends_with('\r'))
                line.pop_back();
            // Lines of the form XDG_NAME_DIR=value; the last "_DIR=" ends the name.
            const std::size_t equals = line.rfind("_DIR=");
            if (!line.starts_with("XDG_") || equals == std::string::npos || equals < 4
                || std::string_view(line).substr(4, equals - 4) != name)
                continue;
            std::string value = line.substr(equals + 5);
            if (value.size() > 2 && value.starts_with('"') && value.ends_with('"'))
                value = value.substr(1, value.size() - 2);
            if (value.starts_with("$HOME"))
                value = HomeFolder(rules) + value.substr(5);
            if (value.size() > 1 && value.ends_with('/'))
                value.pop_back();
            found = value;
        }
    }
    if (found)
        return *found;
    return HomeFolder(rules) + "/" + fallback;
}

} // namespace

std::string DesktopFolder(const UserFolderRules &rules)
{
    return UserDirectory(rules, "DESKTOP", "Desktop");
}

std::string DownloadFolderOf(const UserFolderRules &rules)
{
    return UserDirectory(rules, "DOWNLOAD", "Downloads");
}

std::string UserDesktopFolder()
{
    const UserFolderRules rules = SystemFolderRules();
    std::string desktop = DesktopFolder(rules);
    if (!desktop.empty() && MakeFolders(desktop))
        return desktop;
    return HomeFolder(rules);
}
