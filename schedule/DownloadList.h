#pragma once

#include "digest/DigestAlgorithm.h"
#include "job/ResumeState.h"
#include "schedule/ListNight.h"
#include "schedule/PowerService.h"
#include "system/DownloadFolder.h"
#include "system/LocalClock.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// When an entry of the download list starts.
struct EntryStart
{
    enum class Kind {
        Now, // as soon as its turn comes
        AfterPrevious, // "after the one before": at once when the entry above it has ended
        At, // at a date and time fixed when it was given
    };
    Kind kind = Kind::AfterPrevious;
    // For At: the local date (days since 1 January 1970), hour (0-23) and minute.
    std::int64_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;

    static EntryStart Now() { return {Kind::Now}; }
    static EntryStart AfterPrevious() { return {Kind::AfterPrevious}; }
    // The next time `now` or a later reading of the clock shows `hour`:`minute` (today, when
    // that minute has not passed yet or is now; tomorrow otherwise).
    static EntryStart NextAt(
        const LocalClock::TimeOfDay &now, std::int32_t hour, std::int32_t minute);

    // The minute of the start on one scale for every day; only for At.
    std::int64_t MinuteNumber() const;
    // Its time has come by `now`: always for Now and AfterPrevious.
    bool IsDue(const LocalClock::TimeOfDay &now) const;

    friend bool operator==(const EntryStart &, const EntryStart &) = default;
};

// Where an entry stands.
enum class EntryState {
    Waiting, // for its turn
    Loaded, // in the form: waiting for its start time, or downloading
    Done,
    Failed,
    Cancelled,
};

// The program that has an entry in its form: its process and the boot of the machine it runs in.
// Two programs may share one list (without a session bus there is no single instance); each
// runs only the entries it loaded itself.
struct EntryRunner
{
    std::int64_t pid = 0; // 0: none kept, the entry is this program's own
    std::string bootId;

    static EntryRunner ThisProcess();
    // Another process than this one, on this boot, that has not ended.
    bool IsOtherAlive() const;

    friend bool operator==(const EntryRunner &, const EntryRunner &) = default;
};

// One download of the list: what was asked for and how far it got, everything needed to go on
// with it after the program starts again.
struct ListEntry
{
    // The same entry in every program's copy of the list; 0 until it is given one.
    std::uint64_t id = 0;
    std::string address; // as entered; it passed the address check when it was added
    std::string checksum; // as typed, empty for none; it passed the checksum check too
    bool findChecksum = false; // a published sums file is looked for too
    EntryStart start;
    std::int32_t retriesLeft = 3;
    EntryState state = EntryState::Waiting;
    // For an entry in a form: which program's form.
    EntryRunner runner;
    // What the entry's last attempt left for the next one to resume: only its part file's name
    // and whether its FTP server ignored a restart (the part file's checkpoint record says the
    // rest). A list of an earlier build kept the part file's whole mark, its validator and the
    // whole file's size too (see TakeOldPartMark).
    ResumeState resume;
    // The folder its files go to, taken from the setting as its first attempt started and kept
    // until it ends; an empty path until then.
    DownloadFolder folder;
    // The name the file was written under, once the entry is done, and the strongest algorithm
    // its checksums matched by, when it was verified.
    std::string savedName;
    std::optional<DigestAlgorithm> verifiedBy;
    // It failed for good because its file did not match its checksum.
    bool checksumMismatch = false;
    // Its start time passed while the program was not running; not kept in the file.
    bool missedStart = false;
    // What the computer does once the entry's job is done, as the job it is loaded as is
    // accepted with it (the terminal program's --then); not kept in the file.
    WhenDone whenDone = WhenDone::Nothing;
    // The entry's lines in the file that this build does not know (a later build's), as they
    // were: written back after the known ones, so that a list goes through an older build whole.
    std::vector<std::string> unknownLines;

    // In this program's form, not in another's.
    bool IsLoadedHere() const
    {
        return state == EntryState::Loaded
            && (runner.pid == 0 || runner == EntryRunner::ThisProcess());
    }
    // A fresh id, unlike any other entry's and any NumberEntriesWithoutId gives.
    static std::uint64_t NewId();

    bool IsFinished() const
    {
        return state == EntryState::Done || state == EntryState::Failed
            || state == EntryState::Cancelled;
    }
    friend bool operator==(const ListEntry &, const ListEntry &) = default;
};

// The download list: its entries top to bottom, whether the user has held it ("Stop List"),
// and its night.
// It runs one entry at a time, top to bottom (see DownloadListRunner); this is only the data
// and the user's edits of it. Every index is checked: an edit at an index that is not there, or
// one the entry's state does not allow, changes nothing and returns false.
struct DownloadList
{
    std::vector<ListEntry> entries;
    bool held = false;
    // When the list runs and what is done after it.
    ListNight night;

    // Removes a waiting or finished entry; one in a form stays.
    bool Remove(std::size_t index);
    // Moves an entry one place up or down. An entry in a form (this program's or another's)
    // keeps its place, and no entry passes it: what waits stays below what runs.
    bool MoveUp(std::size_t index);
    bool MoveDown(std::size_t index);
    bool CanMoveUp(std::size_t index) const { return index != 0 && CanMoveDown(index - 1); }
    bool CanMoveDown(std::size_t index) const;
    // Puts a failed or cancelled entry back to waiting, with the retries it has left and what
    // its last attempt left to resume; one above an entry in a form goes just below it, so that
    // it runs next. Returns its new index.
    std::optional<std::size_t> Retry(std::size_t index);
    // Changes the start of a waiting entry.
    bool SetStart(std::size_t index, const EntryStart &start);
    // Removes every finished entry; returns how many went.
    std::size_t ClearFinished();

    // The first waiting entry from the top, the next to run.
    std::optional<std::size_t> NextWaiting() const;
    // The entry in this program's form, if any.
    std::optional<std::size_t> Loaded() const;
    // Gives each entry without an id its place's number (1 for the first), the same in every
    // program that reads the same list.
    void NumberEntriesWithoutId();
    std::optional<std::size_t> IndexOf(std::uint64_t id) const;
    std::size_t CountWaiting() const;

    friend bool operator==(const DownloadList &, const DownloadList &) = default;
};
