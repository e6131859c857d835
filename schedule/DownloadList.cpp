#include "schedule/DownloadList.h"

#include "schedule/StartTime.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <random>
#include <unistd.h>
#include <utility>

namespace {

std::int64_t MinuteNumberOf(std::int64_t day, std::int32_t hour, std::int32_t minute)
{
    return day * StartTime::kMinutesPerDay + std::int64_t {hour} * 60 + minute;
}

} // namespace

EntryStart EntryStart::NextAt(
    const LocalClock::TimeOfDay &now, std::int32_t hour, std::int32_t minute)
{
    const bool tomorrow = StartTime::IsTomorrow(now, hour, minute);
    return {Kind::At, now.day + (tomorrow ? 1 : 0), hour, minute};
}

std::int64_t EntryStart::MinuteNumber() const
{
    return MinuteNumberOf(day, hour, minute);
}

bool EntryStart::IsDue(const LocalClock::TimeOfDay &now) const
{
    return kind != Kind::At || MinuteNumberOf(now.day, now.hour, now.minute) >= MinuteNumber();
}

bool DownloadList::Remove(std::size_t index)
{
    if (index >= entries.size() || entries[index].state == EntryState::Loaded)
        return false;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool DownloadList::MoveUp(std::size_t index)
{
    return index != 0 && MoveDown(index - 1);
}

bool DownloadList::CanMoveDown(std::size_t index) const
{
    return index + 1 < entries.size() && entries[index].state != EntryState::Loaded
        && entries[index + 1].state != EntryState::Loaded;
}

bool DownloadList::MoveDown(std::size_t index)
{
    if (!CanMoveDown(index))
        return false;
    std::swap(entries[index], entries[index + 1]);
    return true;
}

std::optional<std::size_t> DownloadList::Retry(std::size_t index)
{
    if (index >= entries.size()
        || (entries[index].state != EntryState::Failed
            && entries[index].state != EntryState::Cancelled))
        return std::nullopt;
    ListEntry &entry = entries[index];
    entry.state = EntryState::Waiting;
    entry.runner = {};
    entry.checksumMismatch = false;
    entry.savedName.clear();
    entry.verifiedBy.reset();
    entry.missedStart = false;
    std::size_t place = index;
    for (std::size_t below = index + 1; below < entries.size(); ++below) {
        if (entries[below].state == EntryState::Loaded)
            place = below;
    }
    std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(index),
        entries.begin() + static_cast<std::ptrdiff_t>(index) + 1,
        entries.begin() + static_cast<std::ptrdiff_t>(place) + 1);
    return place;
}

bool DownloadList::SetStart(std::size_t index, const EntryStart &start)
{
    if (index >= entries.size() || entries[index].state != EntryState::Waiting)
        return false;
    entries[index].start = start;
    return true;
}

std::size_t DownloadList::ClearFinished()
{
    return std::erase_if(entries, [](const ListEntry &entry) { return entry.IsFinished(); });
}

std::optional<std::size_t> DownloadList::NextWaiting() const
{
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].state == EntryState::Waiting)
            return index;
    }
    return std::nullopt;
}

std::optional<std::size_t> DownloadList::Loaded() const
{
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].IsLoadedHere())
            return index;
    }
    return std::nullopt;
}

void DownloadList::NumberEntriesWithoutId()
{
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].id == 0)
            entries[index].id = index + 1;
    }
}

std::optional<std::size_t> DownloadList::IndexOf(std::uint64_t id) const
{
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].id == id)
            return index;
    }
    return std::nullopt;
}

std::uint64_t ListEntry::NewId()
{
    static std::mt19937_64 numbers;
    static pid_t seededIn = 0;
    // Seeded afresh in a process of its own, a forked copy of this one included.
    if (seededIn != getpid()) {
        seededIn = getpid();
        numbers.seed((std::uint64_t {std::random_device {}()} << 32) ^ std::random_device {}()
            ^ static_cast<std::uint64_t>(seededIn));
    }
    // The top bit set: never a place's number.
    return numbers() | (std::uint64_t {1} << 63);
}

EntryRunner EntryRunner::ThisProcess()
{
    static const std::string bootId = [] {
        std::ifstream file("/proc/sys/kernel/random/boot_id");
        std::string line;
        std::getline(file, line);
        return line;
    }();
    return {static_cast<std::int64_t>(getpid()), bootId};
}

bool EntryRunner::IsOtherAlive() const
{
    const EntryRunner self = ThisProcess();
    if (pid <= 0 || pid == self.pid || bootId != self.bootId)
        return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::size_t DownloadList::CountWaiting() const
{
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
        [](const ListEntry &entry) { return entry.state == EntryState::Waiting; }));
}
