/*
 * Turns the list of a night's downloads into texts for people and into one text for storage. Line,
 * DownloadText and FileText build the readable side, picking downloads by outcome and leaving out
 * what isn't known. Stored writes a heading and then one line of tab-separated, escaped fields for
 * each download; FromStored takes that apart again through Fields, Unescaped and DownloadOfLine,
 * and refuses the whole text at the first thing that doesn't fit. The two directions share the
 * outcome words, the field order and the escapes, so a change to one side needs the same change on
 * the other.
 */
#include "schedule/NightSummary.h"

#include "digest/ChecksumVerdict.h"
#include "schedule/JobStatusText.h"
#include "schedule/StartTime.h"

#include <charconv>
#include <sstream>

namespace {

// The first line of a stored summary, so that no other text is taken for one.
constexpr const char *kStoredHeading = "dawnfetch night 1";
// DownloadOfLine reads the fields by position, in the order Stored writes them. A field added or
// moved there needs this count and those indexes changed too.
constexpr std::size_t kStoredFields = 11;

// "a.zip (Not Found), b.zip (Could not connect), and 2 more".
std::string Names(const std::vector<const NightDownload *> &downloads, bool reasons)
{
    std::string text;
    for (std::size_t index = 0; index < downloads.size(); ++index) {
        // With five downloads the loop gets here at index 3, after three names, and 5 - 3 gives ",
        // and 2 more". With exactly three it ends before this test can hold.
        if (index == NightSummary::kNamesShown) {
            text += ", and " + std::to_string(downloads.size() - index) + " more";
            break;
        }
        if (index != 0)
            text += ", ";
        text += downloads[index]->name;
        if (reasons && !downloads[index]->reason.empty())
            text += " (" + downloads[index]->reason + ")";
    }
    return text;
}

// The pointers lead into `downloads` and hold only until that list changes or goes, so callers use
// them at once and don't keep them. The order of the list is kept.
std::vector<const NightDownload *> Of(
    const std::vector<NightDownload> &downloads, JobOutcome outcome)
{
    std::vector<const NightDownload *> found;
    for (const NightDownload &download : downloads) {
        if (download.outcome == outcome)
            found.push_back(&download);
    }
    return found;
}

// These words are read by people and are also the first field of a stored line. Changing one makes
// summaries already held under the old word unreadable.
const char *OutcomeWord(JobOutcome outcome)
{
    switch (outcome) {
    case JobOutcome::Succeeded:
        return "done";
    case JobOutcome::Failed:
        return "failed";
    case JobOutcome::Cancelled:
        break;
    }
    return "canceled";
}

std::optional<JobOutcome> OutcomeOfWord(const std::string &word)
{
    // The words are compared through OutcomeWord, so they are spelled in one place only. A new
    // outcome must be added to this list too, or its stored lines are refused.
    for (const JobOutcome outcome :
        {JobOutcome::Succeeded, JobOutcome::Failed, JobOutcome::Cancelled}) {
        if (word == OutcomeWord(outcome))
            return outcome;
    }
    return std::nullopt;
}

// In the stored text a tab ends a field and a newline ends a download, so neither may stand raw
// inside a value. The backslash is doubled as well: otherwise a name holding a backslash followed
// by a "t" would come back with a tab in it.
std::string Escaped(const std::string &text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> Unescaped(const std::string &text)
{
    std::string plain;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            plain += text[at];
            continue;
        }
        // A backslash at the very end has nothing to escape. Escaped never writes one, so the text
        // is not one of its own.
        if (++at == text.size())
            return std::nullopt;
        switch (text[at]) {
        case '\\':
            plain += '\\';
            break;
        case 't':
            plain += '\t';
            break;
        case 'n':
            plain += '\n';
            break;
        case 'r':
            plain += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return plain;
}

std::optional<std::int64_t> NumberOf(const std::string &text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is not part of the number, so the end
    // is checked too: "12x" is refused. An empty text or a number too large for 64 bits is already
    // an error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string> Fields(const std::string &line)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
        // Empty fields are kept, so positions don't shift: two tabs in a row have an empty field
        // between them, and a line that ends in a tab has an empty last field, as for a download
        // without a reason.
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return fields;
        at = tab + 1;
    }
}

std::optional<NightDownload> DownloadOfLine(const std::string &line)
{
    const std::vector<std::string> raw = Fields(line);
    if (raw.size() != kStoredFields)
        return std::nullopt;
    std::vector<std::string> field;
    for (const std::string &text : raw) {
        // Unescaping comes after the split. Done before it, a tab inside a name would turn into a
        // separator and the count of fields would be wrong.
        std::optional<std::string> plain = Unescaped(text);
        if (!plain)
            return std::nullopt;
        field.push_back(std::move(*plain));
    }
    NightDownload download;
    const std::optional<JobOutcome> outcome = OutcomeOfWord(field[0]);
    const std::optional<std::int64_t> bytes = NumberOf(field[7]);
    const std::optional<std::int64_t> seconds = NumberOf(field[8]);
    if (!outcome || !bytes || !seconds || (field[5] != "0" && field[5] != "1"))
        return std::nullopt;
    download.outcome = *outcome;
    download.name = field[1];
    download.host = field[2];
    download.address = field[3];
    download.checksum = field[4];
    download.findChecksum = field[5] == "1";
    download.path = field[6];
    download.bytes = *bytes;
    download.seconds = *seconds;
    // An empty label means that the download was not verified. A label that names no algorithm
    // refuses the line, so that a verified download is not taken for an unverified one.
    if (!field[9].empty()) {
        download.verifiedBy = AlgorithmOfLabel(field[9]);
        if (!download.verifiedBy)
            return std::nullopt;
    }
    download.reason = field[10];
    return download;
}

} // namespace

bool NightSummary::AnyFailed() const
{
    return !Of(m_downloads, JobOutcome::Failed).empty();
}

std::vector<NightDownload> NightSummary::Failed() const
{
    std::vector<NightDownload> failed;
    for (const NightDownload *download : Of(m_downloads, JobOutcome::Failed))
        failed.push_back(*download);
    return failed;
}

std::vector<std::string> NightSummary::SavedFiles() const
{
    std::vector<std::string> files;
    for (const NightDownload *download : Of(m_downloads, JobOutcome::Succeeded)) {
        if (!download->path.empty())
            files.push_back(download->path);
    }
    return files;
}

std::string NightSummary::Line() const
{
    const auto done = Of(m_downloads, JobOutcome::Succeeded);
    const auto failed = Of(m_downloads, JobOutcome::Failed);
    const auto canceled = Of(m_downloads, JobOutcome::Cancelled);
    // The total counts every download, the failed and canceled ones too: two done, one failed and
    // one canceled give "2 of 4 downloads done".
    std::string line = "Overnight: " + std::to_string(done.size()) + " of "
        + JobStatusText::Counted(
            static_cast<std::int64_t>(m_downloads.size()), "download", "downloads")
        + " done";
    if (!done.empty()) {
        // Only the done downloads add to the size; what a failed or canceled one had received is
        // not counted.
        std::int64_t bytes = 0;
        for (const NightDownload *download : done)
            bytes += download->bytes;
        line += ", " + JobStatusText::Size(static_cast<double>(bytes));
    }
    if (!failed.empty())
        line += "; " + std::to_string(failed.size()) + " failed: " + Names(failed, true);
    if (!canceled.empty())
        line += "; " + std::to_string(canceled.size()) + " canceled: " + Names(canceled, false);
    return line;
}

std::string NightSummary::Category() const
{
    return AnyFailed() ? "transfer.error" : "transfer.complete";
}

std::string NightSummary::TakenText(std::int64_t seconds)
{
    // Below a minute the seconds are given as they are, and a negative value is given as 0.
    if (seconds < 60)
        return JobStatusText::Counted(std::max<std::int64_t>(seconds, 0), "second", "seconds");
    // Rounds to the nearest minute: 89 seconds give 1 and 90 give 2. Rounding comes before the
    // test for an hour, so 3570 seconds, which round to 60 minutes, read "1 hour" and not "60
    // minutes".
    const std::int64_t minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return JobStatusText::Counted(minutes, "minute", "minutes");
    // 4320 seconds are 72 minutes, so "1 hour 12 minutes"; 7200 seconds leave no minutes over and
    // read "2 hours".
    std::string text = JobStatusText::Counted(minutes / 60, "hour", "hours");
    if (minutes % 60 != 0)
        text += ' ' + JobStatusText::Counted(minutes % 60, "minute", "minutes");
    return text;
}

std::string NightSummary::DownloadText(const NightDownload &download)
{
    std::string text =
        download.name + " from " + download.host + ": " + OutcomeWord(download.outcome);
    switch (download.outcome) {
    case JobOutcome::Succeeded:
        text += ", " + JobStatusText::Size(static_cast<double>(download.bytes));
        // A negative time means that no start was noted, so the part about time is left out here
        // and for a failure. For a canceled download it is what tells "before it started" from
        // "after" some time.
        if (download.seconds >= 0)
            text += " in " + TakenText(download.seconds);
        text += ", " + (download.verifiedBy ? VerifiedNote(*download.verifiedBy) : "not verified");
        break;
    case JobOutcome::Failed:
        if (download.seconds >= 0)
            text += " after " + TakenText(download.seconds);
        if (!download.reason.empty())
            text += ": " + download.reason;
        break;
    case JobOutcome::Cancelled:
        text += download.seconds >= 0 ? " after " + TakenText(download.seconds)
                                      : std::string(" before it started");
        break;
    }
    return text;
}

std::string NightSummary::FileText(std::int32_t endHour, std::int32_t endMinute) const
{
    // The heading and the summary line are followed by a blank line, then by one line for each
    // download. The text ends in a newline, which lets NightRecorder add its stop line directly
    // after it.
    std::string text = "Ended at " + StartTime::Text(endHour, endMinute) + '\n' + Line() + "\n\n";
    for (const NightDownload &download : m_downloads)
        text += DownloadText(download) + '\n';
    return text;
}

std::string NightSummary::Stored() const
{
    std::string text = std::string(kStoredHeading) + '\n';
    for (const NightDownload &download : m_downloads) {
        const std::string fields[kStoredFields] = {OutcomeWord(download.outcome), download.name,
            download.host, download.address, download.checksum, download.findChecksum ? "1" : "0",
            download.path, std::to_string(download.bytes), std::to_string(download.seconds),
            download.verifiedBy ? std::string(AlgorithmLabel(*download.verifiedBy)) : "",
            download.reason};
        // The tab goes before each field but the first, so a line has ten tabs however many of its
        // fields are empty.
        for (std::size_t index = 0; index < kStoredFields; ++index)
            text += (index == 0 ? "" : "\t") + Escaped(fields[index]);
        text += '\n';
    }
    return text;
}

std::optional<NightSummary> NightSummary::FromStored(const std::string &text)
{
    std::istringstream lines(text);
    std::string line;
    // The heading must match exactly. An empty text has no first line and is refused here too.
    if (!std::getline(lines, line) || line != kStoredHeading)
        return std::nullopt;
    NightSummary summary;
    // One line that can't be read refuses the whole text, so part of a night is never shown as all
    // of it. The newline after the last download gives getline no extra empty line, and a heading
    // alone gives an empty summary.
    while (std::getline(lines, line)) {
        std::optional<NightDownload> download = DownloadOfLine(line);
        if (!download)
            return std::nullopt;
        summary.Add(std::move(*download));
    }
    return summary;
}
