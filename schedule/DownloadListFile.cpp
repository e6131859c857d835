#include "schedule/DownloadListFile.h"

#include "digest/Checksum.h"
#include "settings/PosixFiles.h"
#include "settings/SettingsStore.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kHeader = "Dawnfetch download list 1";
// Where an unreadable file goes: NAME.unreadable, then NAME.unreadable-2 and so on.
constexpr const char *kSetAsideSuffix = ".unreadable";
constexpr int kMostSetAsideNames = 1000;
// What mkostemp makes unique in a temporary file's name.
constexpr std::string_view kTemporaryTail = "XXXXXX";
constexpr const char *kTemporaryInfix = ".tmp-";

struct StateName
{
    EntryState state;
    std::string_view name;
};
constexpr StateName kStateNames[] = {
    {EntryState::Waiting, "waiting"},
    {EntryState::Loaded, "running"},
    {EntryState::Done, "done"},
    {EntryState::Failed, "failed"},
    {EntryState::Cancelled, "cancelled"},
};

// A value goes on one line: one that would break it is not kept.
bool FitsOnLine(std::string_view value)
{
    return value.find_first_of("\r\n") == std::string_view::npos;
}

template<typename Number> bool ReadNumber(std::string_view &text, Number &value)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return text.empty() || text.front() == ' ';
}

bool ReadStart(std::string_view text, EntryStart &start)
{
    if (text == "now") {
        start = EntryStart::Now();
        return true;
    }
    if (text == "after") {
        start = EntryStart::AfterPrevious();
        return true;
    }
    if (!text.starts_with("at "))
        return false;
    text.remove_prefix(3);
    start.kind = EntryStart::Kind::At;
    return ReadNumber(text, start.day) && ReadNumber(text, start.hour)
        && ReadNumber(text, start.minute) && text.empty() && start.hour >= 0 && start.hour < 24
        && start.minute >= 0 && start.minute < 60;
}

bool ReadPart(std::string_view text, PartFileMark &mark)
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    if (!ReadNumber(text, mark.number) || !ReadNumber(text, device) || !ReadNumber(text, inode)
        || !ReadNumber(text, mark.size) || !ReadNumber(text, mark.modifiedNs) || text.size() < 2)
        return false;
    mark.device = static_cast<dev_t>(device);
    mark.inode = static_cast<ino_t>(inode);
    mark.partName = std::string(text.substr(1));
    return true;
}

bool ReadFileText(int fd, std::string &text)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Exists(const std::string &path)
{
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// Renames `path` to the first free set-aside name; the name, or empty when it could not be done.
std::string SetAside(const std::string &path)
{
    for (int number = 1; number <= kMostSetAsideNames; ++number) {
        std::string name = path + kSetAsideSuffix;
        if (number > 1)
            name += "-" + std::to_string(number);
        if (Exists(name))
            continue;
        // A link, not a rename, so that a name taken meanwhile is never replaced.
        if (link(path.c_str(), name.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (unlink(path.c_str()) != 0) {
            unlink(name.c_str());
            return {};
        }
        return name;
    }
    return {};
}

// A save cut off between its write and its rename leaves its temporary file, PATH.tmp-XXXXXX;
// the next load, under the lock, takes such files away.
void RemoveLeftTemporaries(const std::string &path)
{
    const std::string folder = FolderOf(path);
    const std::string prefix = path.substr(path.rfind('/') + 1) + kTemporaryInfix;
    DIR *entries = opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent *entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + kTemporaryTail.size() && name.starts_with(prefix))
            unlinkat(dirfd(entries), entry->d_name, 0);
    }
    closedir(entries);
}

} // namespace

std::string FormatDownloadList(const DownloadList &list)
{
    std::string text(kHeader);
    text += "\nheld ";
    text += list.held ? "1" : "0";
    text += '\n';
    for (const ListEntry &entry : list.entries) {
        text += "entry\naddress " + entry.address + "\nstart ";
        switch (entry.start.kind) {
        case EntryStart::Kind::Now:
            text += "now";
            break;
        case EntryStart::Kind::AfterPrevious:
            text += "after";
            break;
        case EntryStart::Kind::At:
            text += "at " + std::to_string(entry.start.day) + ' ' + std::to_string(entry.start.hour)
                + ' ' + std::to_string(entry.start.minute);
            break;
        }
        text += "\nretries " + std::to_string(entry.retriesLeft) + "\nstate ";
        for (const auto &[state, name] : kStateNames) {
            if (state == entry.state)
                text += name;
        }
        text += '\n';
        // The checksum as the user typed it, when it can be read again as it was checked.
        if (ParseChecksum(entry.checksum).checksum && FitsOnLine(entry.checksum))
            text += "checksum " + entry.checksum + '\n';
        if (entry.findChecksum)
            text += "findchecksum 1\n";
        const PartFileMark &mark = entry.partFile;
        if (!mark.partName.empty() && FitsOnLine(mark.partName)) {
            text += "part " + std::to_string(mark.number) + ' '
                + std::to_string(static_cast<std::uint64_t>(mark.device)) + ' '
                + std::to_string(static_cast<std::uint64_t>(mark.inode)) + ' '
                + std::to_string(mark.size) + ' ' + std::to_string(mark.modifiedNs) + ' '
                + mark.partName + '\n';
            // A validator without its part file resumes nothing.
            if (!entry.resumeValidator.empty() && FitsOnLine(entry.resumeValidator))
                text += "validator " + entry.resumeValidator + '\n';
            if (entry.wholeFileSize >= 0)
                text += "whole " + std::to_string(entry.wholeFileSize) + '\n';
            if (entry.restIgnored)
                text += "restignored 1\n";
        }
        if (!entry.savedName.empty() && FitsOnLine(entry.savedName))
            text += "saved " + entry.savedName + '\n';
        if (entry.verifiedBy)
            text += "verified " + std::string(AlgorithmLabel(*entry.verifiedBy)) + '\n';
        if (entry.checksumMismatch)
            text += "mismatch 1\n";
        text += "end\n";
    }
    return text;
}

std::optional<DownloadList> ParseDownloadList(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Every line ends with its line feed: a file cut short is no list.
        if (end == std::string_view::npos)
            return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() < 2 || lines[0] != kHeader || (lines[1] != "held 0" && lines[1] != "held 1"))
        return std::nullopt;
    DownloadList list;
    list.held = lines[1] == "held 1";
    std::size_t at = 2;
    const auto field = [&lines, &at](std::string_view key, std::string_view &value) {
        if (at >= lines.size() || !lines[at].starts_with(key) || lines[at].size() <= key.size()
            || lines[at][key.size()] != ' ')
            return false;
        value = lines[at++].substr(key.size() + 1);
        return true;
    };
    while (at < lines.size()) {
        if (lines[at++] != "entry")
            return std::nullopt;
        ListEntry entry;
        std::string_view value;
        if (!field("address", value) || value.empty())
            return std::nullopt;
        entry.address = std::string(value);
        if (!field("start", value) || !ReadStart(value, entry.start))
            return std::nullopt;
        if (!field("retries", value) || !ReadNumber(value, entry.retriesLeft) || !value.empty()
            || entry.retriesLeft < 0)
            return std::nullopt;
        if (!field("state", value))
            return std::nullopt;
        bool known = false;
        for (const auto &[state, name] : kStateNames) {
            if (name == value) {
                entry.state = state;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
        // A checksum that is not one would let the file through unchecked: no such list.
        if (field("checksum", value)) {
            if (!ParseChecksum(value).checksum)
                return std::nullopt;
            entry.checksum = std::string(value);
        }
        if (field("findchecksum", value)) {
            if (value != "1")
                return std::nullopt;
            entry.findChecksum = true;
        }
        if (field("part", value) && !ReadPart(value, entry.partFile))
            return std::nullopt;
        if (field("validator", value))
            entry.resumeValidator = std::string(value);
        if (field("whole", value)
            && (!ReadNumber(value, entry.wholeFileSize) || !value.empty()
                || entry.wholeFileSize < 0))
            return std::nullopt;
        if (field("restignored", value)) {
            if (value != "1")
                return std::nullopt;
            entry.restIgnored = true;
        }
        if (field("saved", value))
            entry.savedName = std::string(value);
        if (field("verified", value)) {
            entry.verifiedBy = AlgorithmOfLabel(value);
            if (!entry.verifiedBy)
                return std::nullopt;
        }
        if (field("mismatch", value)) {
            if (value != "1")
                return std::nullopt;
            entry.checksumMismatch = true;
        }
        if (at >= lines.size() || lines[at++] != "end")
            return std::nullopt;
        list.entries.push_back(std::move(entry));
    }
    return list;
}

bool WriteFileAtomically(
    const std::string &path, std::string_view content, const std::function<void()> &beforeRename)
{
    std::string temporary = path + kTemporaryInfix + std::string(kTemporaryTail);
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written =
        WriteAll(fd, content) && fchmod(fd, S_IRUSR | S_IWUSR) == 0 && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        unlink(temporary.c_str());
        return false;
    }
    beforeRename();
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = fsync(folder) == 0;
    close(folder);
    return synced;
}

DownloadListFile::DownloadListFile(std::string path, SettingsStore &settings)
    : m_path(std::move(path))
    , m_settings(settings)
{ }

DownloadListFile::LoadResult DownloadListFile::Load()
{
    LoadResult result;
    const std::unique_ptr<SettingsStoreLock> lock = m_settings.LockSection(kLockSection);
    if (lock)
        RemoveLeftTemporaries(m_path);
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return result;
    std::string text;
    const bool read = fd >= 0 && ReadFileText(fd, text);
    if (fd >= 0)
        close(fd);
    // Every save renames a whole file into place, so what was read is one whole list or none.
    if (read) {
        if (std::optional<DownloadList> list = ParseDownloadList(text)) {
            result.list = std::move(*list);
            return result;
        }
    }
    // Set aside only under the lock, so that no other program's list is moved meanwhile.
    result.setAsideAs = lock ? SetAside(m_path) : std::string();
    result.keptUnreadable = result.setAsideAs.empty();
    m_keptUnreadable = result.keptUnreadable;
    return result;
}

bool DownloadListFile::Save(const DownloadList &list)
{
    if (m_keptUnreadable)
        return false;
    const std::unique_ptr<SettingsStoreLock> lock = m_settings.LockSection(kLockSection);
    // The settings folder is made with the first setting; the list may come first.
    mkdir(FolderOf(m_path).c_str(), 0700);
    return lock && WriteFileAtomically(m_path, FormatDownloadList(list), beforeRename);
}
