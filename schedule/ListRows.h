#pragma once

#include "schedule/DownloadList.h"
#include "schedule/TransferRate.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CNimbDoc;
class JobScheduler;
class LocalClock;

// One row of the download list's table, each column's text as people read it.
struct ListRow
{
    std::uint64_t id = 0; // the entry's
    std::string name; // the file name; the name it was saved under, once done
    std::string host;
    // "Now", "2:30 AM", "after the one before"; "started 1:05 AM" once it has begun here.
    std::string start;
    // How far it has come: the bar's value (0-100) and its text, "45%"; -1 and empty for none.
    int percent = -1;
    std::string progress;
    std::string speed; // "1.2 MB/s", while it downloads
    std::string timeLeft; // "3 minutes", while it downloads a file of a known size
    std::string state; // ListRowText::State
    std::string retries; // "3 retries", for an entry still to run or running
    bool finished = false;
    // The whole row as a screen reader says it: "a.zip from alpha, starts at 2:30 AM,
    // 5 retries, waiting".
    std::string sentence;

    friend bool operator==(const ListRow &, const ListRow &) = default;
};

// The rows of the download list's table, from the list and, for the entry in this program's
// form, from the job as it stands. It remembers when each entry began here and samples the
// running one's byte count for its speed: call Update at every tick and at every change of the
// list. User-interface thread only.
class ListRows
{
public:
    const std::vector<ListRow> &Update(const DownloadList &list, const CNimbDoc &job,
        const JobScheduler &scheduler, const LocalClock &clock);
    const std::vector<ListRow> &Rows() const { return m_rows; }

private:
    struct Began
    {
        int hour;
        int minute;
    };

    void Progress(ListRow &row, const ListEntry &entry, const CNimbDoc &job,
        const JobScheduler &scheduler, const LocalClock &clock);

    std::vector<ListRow> m_rows;
    TransferRate m_rate;
    bool m_rateSampled = false;
    std::chrono::milliseconds m_sampledAttempt {-1};
    // When the entries that began here did, by id; forgotten when one waits again.
    std::map<std::uint64_t, Began> m_began;
};
