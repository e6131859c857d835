#include "schedule/DownloadList.h"

#include "schedule/StartTime.h"

#include <algorithm>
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
    if (index >= entries.size() || entries[index].state != EntryState::Waiting)
        return false;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool DownloadList::MoveUp(std::size_t index)
{
    if (index == 0 || index >= entries.size())
        return false;
    std::swap(entries[index - 1], entries[index]);
    return true;
}

bool DownloadList::MoveDown(std::size_t index)
{
    if (index + 1 >= entries.size())
        return false;
    std::swap(entries[index], entries[index + 1]);
    return true;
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
        if (entries[index].state == EntryState::Loaded)
            return index;
    }
    return std::nullopt;
}

std::size_t DownloadList::CountWaiting() const
{
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
        [](const ListEntry &entry) { return entry.state == EntryState::Waiting; }));
}
