/*
 * Builds the table's rows afresh from the list at each update, filling the columns first and
 * joining them into the spoken sentence last. What carries over between updates is the start time
 * noted for each entry id and the samples behind the speed, and both are dropped once they no
 * longer apply. The returned reference is to the stored rows, which the next update replaces.
 */
#include "schedule/ListRows.h"

#include "job/CNimbDoc.h"
#include "job/DownloadAddress.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobScheduler.h"
#include "schedule/JobStatusText.h"
#include "schedule/ListRowText.h"
#include "schedule/ListTexts.h"
#include "system/LocalClock.h"

#include <optional>
#include <set>

namespace {

void SetPercent(ListRow &row, std::int64_t bytes, std::int64_t expected)
{
    row.percent = static_cast<int>(JobStatusText::Percent(bytes, expected));
    row.progress = std::to_string(row.percent) + "%";
}

// How the start column reads in a sentence.
std::string StartPhrase(const ListEntry &entry, const ListRow &row, bool began)
{
    // The column holds "started 1:05 AM"; cutting after its first space leaves "1:05 AM". This
    // relies on a single word standing before the time.
    if (began)
        return "started at " + row.start.substr(row.start.find(' ') + 1);
    // A finished entry with no noted start gets an empty phrase, which Sentence leaves out.
    if (entry.IsFinished())
        return {};
    switch (entry.start.kind) {
    case EntryStart::Kind::Now:
        return "starts now";
    case EntryStart::Kind::AfterPrevious:
        return std::string("starts ") + ListTexts::kStartAfterPrevious;
    case EntryStart::Kind::At:
        break;
    }
    return "starts at " + row.start;
}

std::string Sentence(const ListRow &row, const std::string &startPhrase)
{
    std::string sentence = row.name;
    if (!row.host.empty())
        sentence += " from " + row.host;
    // Each part brings its own comma, so an empty column leaves no gap in the sentence.
    for (const std::string *part : {&startPhrase, &row.progress, &row.speed}) {
        if (!part->empty())
            sentence += ", " + *part;
    }
    if (!row.timeLeft.empty())
        sentence += ", " + row.timeLeft + " left";
    if (!row.retries.empty())
        sentence += ", " + row.retries;
    return sentence + ", " + row.state;
}

} // namespace

const std::vector<ListRow> &ListRows::Update(const DownloadList &list, const CNimbDoc &job,
    const JobScheduler &scheduler, const LocalClock &clock)
{
    const auto now = clock.Now();
    m_rateSampled = false;
    std::vector<ListRow> rows;
    rows.reserve(list.entries.size());
    std::set<std::uint64_t> present;
    for (const ListEntry &entry : list.entries) {
        present.insert(entry.id);
        ListRow row;
        row.id = entry.id;
        const AddressParseResult parsed = ParseDownloadAddress(entry.address);
        // The saved name comes first, then the file name in the address, and the whole address
        // when it does not parse.
        row.name = !entry.savedName.empty() ? entry.savedName
            : parsed.accepted               ? parsed.target.fileName
                                            : entry.address;
        row.host = parsed.accepted ? parsed.target.host : std::string();
        row.state = ListRowText::State(entry, job, scheduler, clock);
        row.finished = entry.IsFinished();
        const bool inForm = entry.IsLoadedHere();
        // An entry begins here with its first attempt; one that waits again, or is in the
        // form waiting for its time, has not (yet) begun.
        if (entry.state == EntryState::Waiting || (inForm && !job.m_bRunning))
            m_began.erase(entry.id);
        else if (inForm && now && !m_began.contains(entry.id))
            m_began[entry.id] = {now->hour, now->minute};
        // Looked up after the changes above, so a first attempt shows its time in this same
        // update. When the clock gave no time nothing was noted, and the next update tries again.
        const auto began = m_began.find(entry.id);
        row.start = began != m_began.end()
            ? ListTexts::StartedText(began->second.hour, began->second.minute)
            : DownloadListRunner::StartText(entry.start);
        if (!row.finished) {
            row.retries = std::to_string(entry.retriesLeft)
                + (entry.retriesLeft == 1 ? " retry" : " retries");
        }
        // Progress reads row.state and fills columns that the sentence quotes, so it has to run
        // between the two.
        Progress(row, entry, job, scheduler, clock);
        row.sentence = Sentence(row, StartPhrase(entry, row, began != m_began.end()));
        rows.push_back(std::move(row));
    }
    // Ids no longer in the list are forgotten, or the map would keep growing.
    std::erase_if(
        m_began, [&present](const auto &began) { return !present.contains(began.first); });
    // With no download sampled in this update, the old samples go, so that a pause does not count
    // in the next speed.
    if (!m_rateSampled)
        m_rate.Clear();
    m_rows = std::move(rows);
    return m_rows;
}

// Returns as soon as nothing further can be known, so the columns not reached keep their defaults:
// -1 for the bar and empty texts.
void ListRows::Progress(ListRow &row, const ListEntry &entry, const CNimbDoc &job,
    const JobScheduler &scheduler, const LocalClock &clock)
{
    if (entry.state == EntryState::Done) {
        // One of one fills the bar without needing the file's size.
        SetPercent(row, 1, 1);
        return;
    }
    if (!entry.IsLoadedHere()) {
        // What the last attempt left, for an entry that goes on from it.
        if (entry.resume.partFile.size > 0 && entry.resume.wholeFileSize > 0)
            SetPercent(row, static_cast<std::int64_t>(entry.resume.partFile.size),
                entry.resume.wholeFileSize);
        return;
    }
    if (!job.m_bRunning)
        return;
    const std::int64_t bytes = job.m_nBytesReceived.load();
    const std::int64_t expected = job.m_nBytesExpected.load();
    if (expected > 0)
        SetPercent(row, bytes, expected);
    const auto &start = scheduler.LastAttemptStart();
    // -1 stands for no recorded attempt and matches the initial m_sampledAttempt.
    const std::chrono::milliseconds attempt = start ? start->at : std::chrono::milliseconds(-1);
    // The start time tells attempts apart; a new one begins with fresh samples, so its speed is
    // not measured against an earlier attempt's byte count.
    if (attempt != m_sampledAttempt) {
        m_rate.Clear();
        m_sampledAttempt = attempt;
    }
    // Only a download under way has a speed: not a retry's wait.
    if (row.state != ListRowText::kDownloading)
        return;
    m_rateSampled = true;
    const std::optional<double> rate = m_rate.Sample(clock.Steady(), bytes);
    if (!rate)
        return;
    row.speed = JobStatusText::Size(*rate) + "/s";
    const std::int64_t left = expected - bytes;
    // With 100 bytes expected, 40 received and a rate of 2 a second, 60 / 2 gives 30 seconds. An
    // unknown size, nothing left or a rate of zero gives no time, and the last would also divide
    // by zero.
    if (expected > 0 && left > 0 && *rate > 0)
        row.timeLeft = JobStatusText::Duration(static_cast<double>(left) / *rate);
}
