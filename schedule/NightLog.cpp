/*
 * Keeps one text file for each local day and, beside it, a held text for a night that ended in a
 * power off. Write and Hold make the folder when needed and replace a file as a whole; Newest and
 * TakeHeld list the folder and go by the dates in the names. Besides the folder's path nothing is
 * kept in memory, so every call sees the folder as it is then, and other files in it are told
 * apart by name alone.
 */
#include "schedule/NightLog.h"

#include "system/AtomicReplace.h"
#include "system/Files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kNightSuffix = ".txt";
constexpr const char *kHeldSuffix = ".held";
// The state folder is the user's own: made for the user alone.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// "YYYY-MM-DD" and the suffix: only names of that form are the nights' own.
bool IsDatedName(const std::string &name, const std::string &suffix)
{
    constexpr std::size_t kDateLength = 10;
    // The length is checked first, so the loop below can index the first ten characters without a
    // check of its own.
    if (name.size() != kDateLength + suffix.size() || !name.ends_with(suffix))
        return false;
    for (std::size_t at = 0; at < kDateLength; ++at) {
        const bool dash = at == 4 || at == 7;
        // std::isdigit is undefined for negative values, which a plain char can hold for a byte
        // above 127.
        const auto c = static_cast<unsigned char>(name[at]);
        if (dash ? c != '-' : std::isdigit(c) == 0)
            return false;
    }
    return true;
}

// The dated names of the folder with `suffix`, oldest first.
std::vector<std::string> DatedNames(const std::string &folder, const std::string &suffix)
{
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    // A folder that can't be opened, such as one not made yet, counts as having no nights.
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsDatedName(name, suffix))
            names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order. The names run from year to day with zeros in front, so sorting
    // them as text sorts them by date: 2026-12-31 comes before 2027-01-04.
    std::sort(names.begin(), names.end());
    return names;
}

ReplaceOptions FileOptions()
{
    ReplaceOptions options;
    options.mode = kFileMode;
    return options;
}

} // namespace

std::string NightLog::FolderUnder(const std::string &stateFolder)
{
    return stateFolder + "/dawnfetch/nights";
}

NightLog::NightLog(std::string folder)
    : m_folder(std::move(folder))
{ }

std::string NightLog::DateText(std::int64_t day)
{
    using namespace std::chrono;
    // Day 0 gives 1970-01-01 and day 20000 gives 2024-10-04.
    const year_month_day date {sys_days {days {day}}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string NightLog::NightFile(std::int64_t day) const
{
    return m_folder + '/' + DateText(day) + kNightSuffix;
}

bool NightLog::Write(std::int64_t day, const std::string &text)
{
    if (!MakeFolders(m_folder, kFolderMode))
        return false;
    const std::string path = NightFile(day);
    std::string before;
    if (ReadRegularFile(path, kMostFileBytes, before) != RegularFileRead::Read)
        before.clear();
    // Text that ends in a newline needs one more to make a blank line, text that ends within a
    // line needs two.
    if (!before.empty())
        before += before.ends_with('\n') ? "\n" : "\n\n";
    if (!ReplaceFileAtomically(path, before + text, FileOptions()))
        return false;
    // Reached only after a successful write, so a failed one costs no older night.
    DropOldNights();
    return true;
}

void NightLog::DropOldNights()
{
    const std::vector<std::string> names = DatedNames(m_folder, kNightSuffix);
    if (names.size() <= kNightsKept)
        return;
    // The list is oldest first, so the front goes: with 32 names, indexes 0 and 1 pass the test,
    // and 2 + 30 < 32 ends the loop.
    for (std::size_t index = 0; index + kNightsKept < names.size(); ++index)
        unlink((m_folder + '/' + names[index]).c_str());
}

std::optional<NightLog::Night> NightLog::Newest() const
{
    const std::vector<std::string> names = DatedNames(m_folder, kNightSuffix);
    if (names.empty())
        return std::nullopt;
    Night night;
    // Only the newest name is tried: when it can't be read, no older night is given in its place.
    if (ReadRegularFile(m_folder + '/' + names.back(), kMostFileBytes, night.text)
        != RegularFileRead::Read)
        return std::nullopt;
    night.date = names.back().substr(0, names.back().size() - std::string(kNightSuffix).size());
    return night;
}

bool NightLog::Hold(std::int64_t day, const std::string &stored)
{
    if (!MakeFolders(m_folder, kFolderMode))
        return false;
    return ReplaceFileAtomically(
        m_folder + '/' + DateText(day) + kHeldSuffix, stored, FileOptions());
}

std::optional<std::string> NightLog::TakeHeld()
{
    const std::vector<std::string> names = DatedNames(m_folder, kHeldSuffix);
    std::optional<std::string> newest;
    // Going from the newest back, the first text that can be read is the one returned. The loop
    // still runs to the end, as each held file is unlinked whether it was read or not.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const std::string path = m_folder + '/' + *name;
        std::string text;
        if (!newest && ReadRegularFile(path, kMostFileBytes, text) == RegularFileRead::Read)
            newest = std::move(text);
        unlink(path.c_str());
    }
    return newest;
}
