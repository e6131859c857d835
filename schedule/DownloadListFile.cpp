#include "schedule/DownloadListFile.h"

#include "digest/Checksum.h"
#include "settings/DataProtector.h"
#include "settings/SettingsStore.h"
#include "system/AtomicReplace.h"
#include "system/Files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kHeader = "Dawnfetch download list 1";
// Where an unreadable file goes: NAME.unreadable, then NAME.unreadable-2 and so on.
constexpr const char *kSetAsideSuffix = ".unreadable";
constexpr int kMostSetAsideNames = 1000;
// What a part file's name adds to the name of the file it becomes.
constexpr std::string_view kPartSuffix = ".part";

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

// The night's lines. They go into the first entry, where a build that does not know them keeps
// them as lines of the entry: the header and its "held" line stay as every build reads them.
constexpr std::string_view kNightStart = "nightstart";
constexpr std::string_view kNightStop = "nightstop";
constexpr std::string_view kNightDone = "nightdone";

std::string NightLines(const ListNight &night)
{
    const auto time = [](ClockTime clock) {
        return std::to_string(clock.hour) + ' ' + std::to_string(clock.minute);
    };
    std::string text;
    if (night.start)
        text += std::string(kNightStart) + ' ' + time(*night.start) + '\n';
    if (night.stop)
        text += std::string(kNightStop) + ' ' + time(*night.stop) + '\n';
    if (night.whenDone == WhenDone::Suspend)
        text += std::string(kNightDone) + " suspend\n";
    if (night.whenDone == WhenDone::PowerOff)
        text += std::string(kNightDone) + " poweroff\n";
    return text;
}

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

bool ReadClockTime(std::string_view text, ClockTime &time)
{
    return ReadNumber(text, time.hour) && ReadNumber(text, time.minute) && text.empty()
        && time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60;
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

// The list's file is the user's alone.
bool WriteListFile(const std::string &path, const std::string &text)
{
    ReplaceOptions options;
    options.mode = S_IRUSR | S_IWUSR;
    return ReplaceFileAtomically(path, text, options);
}

// A part record can only be an entry's own part file when it names one file, NAME.part, and a
// whole mark (an earlier build's) also the folder it keeps; the download's own numbered name is
// checked where the file is opened.
bool MayBeOwnPart(const PartFileMark &mark)
{
    const std::string_view name = mark.partName;
    const bool wholeMark = mark.device != 0 || mark.inode != 0 || !mark.folder.empty();
    return name.size() > kPartSuffix.size() && name.ends_with(kPartSuffix)
        && name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos
        && (!wholeMark || mark.folder.starts_with('/'));
}

void DropPartRecordsOfNoFolder(DownloadListFile::LoadResult &result)
{
    for (ListEntry &entry : result.list.entries) {
        if (entry.resume.partFile.partName.empty() || MayBeOwnPart(entry.resume.partFile))
            continue;
        result.droppedParts.push_back(entry.resume.partFile.partName);
        entry.resume = {};
    }
}

} // namespace

std::string FormatDownloadList(const DownloadList &list)
{
    std::string text(kHeader);
    text += "\nheld ";
    text += list.held ? "1" : "0";
    text += '\n';
    bool first = true;
    for (const ListEntry &entry : list.entries) {
        text += "entry\n";
        if (entry.id != 0)
            text += "id " + std::to_string(entry.id) + '\n';
        text += "address " + entry.address + "\nstart ";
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
        if (entry.state == EntryState::Loaded && entry.runner.pid > 0
            && FitsOnLine(entry.runner.bootId) && !entry.runner.bootId.empty())
            text += "runner " + std::to_string(entry.runner.pid) + ' ' + entry.runner.bootId + '\n';
        // Only the part file's name: its checkpoint record finds it and says how far it got.
        const PartFileMark &mark = entry.resume.partFile;
        if (!mark.partName.empty() && FitsOnLine(mark.partName)) {
            text += "partname " + mark.partName + '\n';
            if (entry.resume.restIgnored)
                text += "restignored 1\n";
        }
        if (entry.folder.path.starts_with('/') && FitsOnLine(entry.folder.path)) {
            text += "folder " + entry.folder.path + '\n';
            if (!entry.folder.shownName.empty() && FitsOnLine(entry.folder.shownName))
                text += "foldername " + entry.folder.shownName + '\n';
        }
        if (!entry.savedName.empty() && FitsOnLine(entry.savedName))
            text += "saved " + entry.savedName + '\n';
        if (entry.verifiedBy)
            text += "verified " + std::string(AlgorithmLabel(*entry.verifiedBy)) + '\n';
        if (entry.checksumMismatch)
            text += "mismatch 1\n";
        // Only ever sealed: secrets in the clear are never written.
        if (DataProtector::IsProtected(entry.sealedSecrets) && FitsOnLine(entry.sealedSecrets))
            text += "secrets " + entry.sealedSecrets + '\n';
        if (first)
            text += NightLines(list.night);
        first = false;
        for (const std::string &line : entry.unknownLines) {
            if (FitsOnLine(line) && line != "end" && line != "entry")
                text += line + '\n';
        }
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
    ListNight night;
    bool nightFound = false;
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
        if (field("id", value) && (!ReadNumber(value, entry.id) || !value.empty() || entry.id == 0))
            return std::nullopt;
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
        // The lines up to "end", in any order: the known ones once each, the others kept.
        std::vector<std::string_view> seen;
        bool entryHasNight = false;
        while (at < lines.size() && lines[at] != "end") {
            const std::string_view line = lines[at++];
            if (line == "entry")
                return std::nullopt;
            const std::size_t space = line.find(' ');
            const std::string_view key = line.substr(0, space);
            value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
            const bool isNight = key == kNightStart || key == kNightStop || key == kNightDone;
            const bool isKnown = key == "checksum" || key == "findchecksum" || key == "runner"
                || key == "part" || key == "partname" || key == "partfolder" || key == "validator"
                || key == "whole" || key == "restignored" || key == "saved" || key == "verified"
                || key == "mismatch" || key == "folder" || key == "foldername" || key == "secrets"
                || isNight;
            if (!isKnown) {
                entry.unknownLines.emplace_back(line);
                continue;
            }
            if (space == std::string_view::npos
                || std::find(seen.begin(), seen.end(), key) != seen.end())
                return std::nullopt;
            seen.push_back(key);
            // A checksum that is not one would let the file through unchecked: no such list.
            if (key == "checksum") {
                if (!ParseChecksum(value).checksum)
                    return std::nullopt;
                entry.checksum = std::string(value);
            }
            if (key == "findchecksum") {
                if (value != "1")
                    return std::nullopt;
                entry.findChecksum = true;
            }
            if (key == "runner") {
                if (!ReadNumber(value, entry.runner.pid) || entry.runner.pid <= 0
                    || value.size() < 2)
                    return std::nullopt;
                entry.runner.bootId = std::string(value.substr(1));
            }
            // "part" with the whole mark is the form of earlier builds; "partname" can't be
            // given beside it.
            if (key == "part"
                && (!ReadPart(value, entry.resume.partFile)
                    || std::find(seen.begin(), seen.end(), "partname") != seen.end()))
                return std::nullopt;
            if (key == "partname") {
                if (std::find(seen.begin(), seen.end(), "part") != seen.end())
                    return std::nullopt;
                entry.resume.partFile.partName = std::string(value);
            }
            if (key == "partfolder")
                entry.resume.partFile.folder = std::string(value);
            if (key == "validator")
                entry.resume.validator = std::string(value);
            if (key == "whole"
                && (!ReadNumber(value, entry.resume.wholeFileSize) || !value.empty()
                    || entry.resume.wholeFileSize < 0))
                return std::nullopt;
            if (key == "restignored") {
                if (value != "1")
                    return std::nullopt;
                entry.resume.restIgnored = true;
            }
            // A folder that is no absolute path is not kept: the entry takes the setting's.
            if (key == "folder" && value.starts_with('/'))
                entry.folder.path = std::string(value);
            if (key == "foldername")
                entry.folder.shownName = std::string(value);
            if (key == "saved")
                entry.savedName = std::string(value);
            if (key == "verified") {
                entry.verifiedBy = AlgorithmOfLabel(value);
                if (!entry.verifiedBy)
                    return std::nullopt;
            }
            // What is not sealed is not taken as the entry's secrets.
            if (key == "secrets" && DataProtector::IsProtected(value))
                entry.sealedSecrets = std::string(value);
            if (key == "mismatch") {
                if (value != "1")
                    return std::nullopt;
                entry.checksumMismatch = true;
            }
            // The night is the first entry's to carry; elsewhere (an older build moved the entry
            // down) the first one found counts.
            ClockTime time;
            if (key == kNightStart || key == kNightStop) {
                if (!ReadClockTime(value, time))
                    return std::nullopt;
                std::optional<ClockTime> &kept = key == kNightStart ? night.start : night.stop;
                if (!nightFound)
                    kept = time;
            }
            if (key == kNightDone) {
                if (value != "suspend" && value != "poweroff")
                    return std::nullopt;
                if (!nightFound)
                    night.whenDone = value == "suspend" ? WhenDone::Suspend : WhenDone::PowerOff;
            }
            entryHasNight = entryHasNight || isNight;
        }
        nightFound = nightFound || entryHasNight;
        if (at++ >= lines.size())
            return std::nullopt;
        list.entries.push_back(std::move(entry));
    }
    list.night = night;
    return list;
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
    // Only a regular file of at most mostBytes is read: a link, a FIFO or a device at the name is
    // as unreadable as a damaged list.
    std::string text;
    const RegularFileRead read = ReadRegularFile(m_path, mostBytes, text);
    if (read == RegularFileRead::Missing)
        return result;
    // Every save renames a whole file into place, so what was read is one whole list or none.
    if (read == RegularFileRead::Read) {
        if (std::optional<DownloadList> list = ParseDownloadList(text)) {
            result.list = std::move(*list);
            DropPartRecordsOfNoFolder(result);
            m_base = result.list;
            m_base.NumberEntriesWithoutId();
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
    const std::string text = FormatDownloadList(list);
    // Never a list that the next load would refuse.
    if (text.size() > mostBytes || !lock || !WriteListFile(m_path, text))
        return false;
    m_base = list;
    return true;
}

bool DownloadListFile::SaveMerged(DownloadList &list)
{
    if (m_keptUnreadable)
        return false;
    const std::unique_ptr<SettingsStoreLock> lock = m_settings.LockSection(kLockSection);
    if (!lock)
        return false;
    // What another program has saved since this one last read or wrote the file.
    std::string text;
    std::optional<DownloadList> theirs;
    if (ReadRegularFile(m_path, mostBytes, text) == RegularFileRead::Read)
        theirs = ParseDownloadList(text);
    if (theirs)
        theirs->NumberEntriesWithoutId();
    DownloadList merged = theirs ? MergeDownloadLists(m_base, list, *theirs) : list;
    mkdir(FolderOf(m_path).c_str(), 0700);
    const std::string mergedText = FormatDownloadList(merged);
    if (mergedText.size() > mostBytes || !WriteListFile(m_path, mergedText))
        return false;
    list = std::move(merged);
    m_base = list;
    return true;
}

DownloadList MergeDownloadLists(
    const DownloadList &base, const DownloadList &ours, const DownloadList &theirs)
{
    // Looked up by id through maps made once: a list of thousands of entries is merged at every
    // save.
    using Places = std::unordered_map<std::uint64_t, std::size_t>;
    const auto placesOf = [](const DownloadList &list) {
        Places places;
        places.reserve(list.entries.size());
        for (std::size_t index = 0; index < list.entries.size(); ++index)
            places.emplace(list.entries[index].id, index);
        return places;
    };
    const Places basePlaces = placesOf(base);
    const Places ourPlaces = placesOf(ours);
    const auto find = [](const DownloadList &list, const Places &places,
                          std::uint64_t id) -> const ListEntry * {
        const auto found = places.find(id);
        return found != places.end() ? &list.entries[found->second] : nullptr;
    };
    DownloadList merged;
    std::unordered_set<std::uint64_t> inMerged;
    const auto take = [&merged, &inMerged](const ListEntry &entry) {
        merged.entries.push_back(entry);
        inMerged.insert(entry.id);
    };
    merged.held = ours.held != base.held ? ours.held : theirs.held;
    // A file of no entries has no room for the night: it is not the other program's change.
    const ListNight &theirNight = theirs.entries.empty() ? base.night : theirs.night;
    merged.night = ours.night != base.night ? ours.night : theirNight;
    for (const ListEntry &their : theirs.entries) {
        const ListEntry *was = find(base, basePlaces, their.id);
        const ListEntry *our = find(ours, ourPlaces, their.id);
        if (!was) {
            take(their); // added there
            continue;
        }
        const bool theyChanged = !(their == *was);
        if (!our) {
            // Removed here: gone, unless they have taken it further meanwhile.
            if (their.state != was->state)
                take(their);
            continue;
        }
        const bool weChanged = !(*our == *was);
        // Where both changed it, the program that moved its state on wins: a start, an end.
        if (weChanged && (!theyChanged || their.state == was->state))
            take(*our);
        else
            take(their);
    }
    // Added here; or in the form here though another program removed it meanwhile.
    for (std::size_t index = 0; index < ours.entries.size(); ++index) {
        const ListEntry &our = ours.entries[index];
        if (inMerged.contains(our.id) || (basePlaces.contains(our.id) && !our.IsLoadedHere()))
            continue;
        // An entry put first, before the ones there were (a job accepted on the form), stays
        // first.
        const bool putFirst = index == 0
            && std::any_of(ours.entries.begin() + 1, ours.entries.end(),
                [&basePlaces](const ListEntry &entry) { return basePlaces.contains(entry.id); });
        if (putFirst) {
            merged.entries.insert(merged.entries.begin(), our);
            inMerged.insert(our.id);
        } else {
            take(our);
        }
    }
    // The order changed here: the entries this program has keep its order, in the places they
    // take among the others.
    std::vector<std::uint64_t> ourOrder;
    for (const ListEntry &entry : ours.entries) {
        if (inMerged.contains(entry.id))
            ourOrder.push_back(entry.id);
    }
    std::vector<std::uint64_t> baseOrder;
    for (const ListEntry &entry : base.entries) {
        if (ourPlaces.contains(entry.id) && inMerged.contains(entry.id))
            baseOrder.push_back(entry.id);
    }
    std::vector<std::uint64_t> ourKnown;
    for (const std::uint64_t id : ourOrder) {
        if (basePlaces.contains(id))
            ourKnown.push_back(id);
    }
    if (ourKnown != baseOrder) {
        const Places mergedPlaces = placesOf(merged);
        std::vector<std::size_t> places;
        for (std::size_t index = 0; index < merged.entries.size(); ++index) {
            if (ourPlaces.contains(merged.entries[index].id))
                places.push_back(index);
        }
        std::vector<ListEntry> inOurOrder;
        inOurOrder.reserve(ourOrder.size());
        for (const std::uint64_t id : ourOrder)
            inOurOrder.push_back(merged.entries[mergedPlaces.at(id)]);
        for (std::size_t place = 0; place < places.size(); ++place)
            merged.entries[places[place]] = inOurOrder[place];
    }
    return merged;
}

bool DownloadListFile::Fits(const DownloadList &list) const
{
    return FormatDownloadList(list).size() <= mostBytes;
}
