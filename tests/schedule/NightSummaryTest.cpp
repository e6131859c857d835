// The night's summary: its notification line and its file's lines for success, failure, cancel
// and a verified file; the night's file written at the night's end and the nights kept; the
// summary of a night that ended with a power off held for the next start.

#include "schedule/NightSummary.h"
#include "schedule/NightLog.h"
#include "schedule/NightRecorder.h"
#include "schedule/ReportList.h"
#include "system/AtomicReplace.h"
#include "system/Files.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Builds a succeeded download with the fields a summary shows. The seconds given here matter for
// texts made straight from it; a NightRecorder puts its own measurement in their place.
NightDownload Done(const std::string &name, std::int64_t bytes,
    std::optional<DigestAlgorithm> verifiedBy = std::nullopt, std::int64_t seconds = 120)
{
    NightDownload download;
    download.outcome = JobOutcome::Succeeded;
    download.name = name;
    download.host = "host";
    download.address = "http://host/" + name;
    download.path = "/home/me/Desktop/" + name;
    download.bytes = bytes;
    download.seconds = seconds;
    download.verifiedBy = verifiedBy;
    return download;
}

// Has no path and no bytes, so a failed download adds nothing to the saved files or to the total.
// An empty reason is allowed.
NightDownload Failed(const std::string &name, const std::string &reason, std::int64_t seconds = 2)
{
    NightDownload download;
    download.outcome = JobOutcome::Failed;
    download.name = name;
    download.host = "host";
    download.address = "http://host/" + name;
    download.seconds = seconds;
    download.reason = reason;
    return download;
}

// Seconds of -1 stand for a job that was canceled before it started.
NightDownload Canceled(const std::string &name, std::int64_t seconds = 300)
{
    NightDownload download;
    download.outcome = JobOutcome::Cancelled;
    download.name = name;
    download.host = "host";
    download.address = "http://host/" + name;
    download.seconds = seconds;
    return download;
}

// Adds the downloads in the order given, which is also the order in which the line names the
// failed and the canceled ones.
NightSummary Of(const std::vector<NightDownload> &downloads)
{
    NightSummary summary;
    for (const NightDownload &download : downloads)
        summary.Add(download);
    return summary;
}

struct LineCase
{
    // Becomes part of the test's name through the lambda at the end of the list, so it must be
    // unique and made of letters and digits.
    const char *name;
    std::vector<NightDownload> downloads;
    const char *line;
    // One failed download makes it "transfer.error". Cancels alone leave it at
    // "transfer.complete", since the user asked for them.
    const char *category;
};

class NightSummaryLine : public testing::TestWithParam<LineCase>
{
};

TEST_P(NightSummaryLine, SaysHowTheNightWent)
{
    const NightSummary summary = Of(GetParam().downloads);
    EXPECT_EQ(summary.Line(), GetParam().line);
    EXPECT_EQ(summary.Category(), GetParam().category);
}

// The total counts the finished downloads: 1.5 GB and 600 MB are 2.1 GB. With none done the size
// is left out. At most three failed downloads are named, so five become three names and "and 2
// more"; one without a reason stands without brackets.
INSTANTIATE_TEST_SUITE_P(Cases, NightSummaryLine,
    testing::Values(
        LineCase {"AllDone",
            {Done("a.iso", 1'500'000'000, DigestAlgorithm::Sha256), Done("b.zip", 600'000'000)},
            "Overnight: 2 of 2 downloads done, 2.1 GB", "transfer.complete"},
        LineCase {"OneFailed",
            {Done("a.iso", 1'500'000'000), Done("b.zip", 500'000'000), Done("c.zip", 100'000'000),
                Failed("missing.zip", "Not Found")},
            "Overnight: 3 of 4 downloads done, 2.1 GB; 1 failed: missing.zip (Not Found)",
            "transfer.error"},
        LineCase {"FailedAndCanceled",
            {Done("a.iso", 5'000'000), Failed("missing.zip", "Not Found"), Canceled("big.iso")},
            "Overnight: 1 of 3 downloads done, 5.0 MB; 1 failed: missing.zip (Not Found); "
            "1 canceled: big.iso",
            "transfer.error"},
        LineCase {"CanceledOnly", {Done("a.iso", 999), Canceled("big.iso")},
            "Overnight: 1 of 2 downloads done, 999 bytes; 1 canceled: big.iso",
            "transfer.complete"},
        LineCase {"NothingDoneAFailureWithoutAReason",
            {Failed("a.zip", "Not Found"), Failed("b.zip", "")},
            "Overnight: 0 of 2 downloads done; 2 failed: a.zip (Not Found), b.zip",
            "transfer.error"},
        LineCase {"ManyFailedAreCounted",
            {Failed("a.zip", "Not Found"), Failed("b.zip", "Not Found"),
                Failed("c.zip", "Not Found"), Failed("d.zip", "Not Found"),
                Failed("e.zip", "Not Found")},
            "Overnight: 0 of 5 downloads done; 5 failed: a.zip (Not Found), b.zip (Not Found), "
            "c.zip (Not Found), and 2 more",
            "transfer.error"},
        LineCase {"OneDownload", {Done("a.iso", 1'000)}, "Overnight: 1 of 1 download done, 1.0 kB",
            "transfer.complete"}),
    [](const testing::TestParamInfo<LineCase> &info) { return info.param.name; });

// The same pattern as LineCase, for the text of a single download in the night's file.
struct DownloadCase
{
    const char *name;
    NightDownload download;
    const char *text;
};

class NightDownloadText : public testing::TestWithParam<DownloadCase>
{
};

TEST_P(NightDownloadText, NamesSizeTimeVerdictAndReason)
{
    EXPECT_EQ(NightSummary::DownloadText(GetParam().download), GetParam().text);
}

// From a minute up the time is rounded to whole minutes: 170 seconds are 3 minutes and 61 are 1
// minute. 4320 seconds are 72 minutes, so 1 hour 12 minutes; 7200 are 2 hours, with no minutes
// named.
INSTANTIATE_TEST_SUITE_P(Cases, NightDownloadText,
    testing::Values(
        DownloadCase {"Verified", Done("a.iso", 2'000'000'000, DigestAlgorithm::Sha256, 4320),
            "a.iso from host: done, 2.0 GB in 1 hour 12 minutes, SHA-256 verified"},
        DownloadCase {"NotVerified", Done("b.zip", 100'000'000, std::nullopt, 170),
            "b.zip from host: done, 100 MB in 3 minutes, not verified"},
        DownloadCase {"AWholeHour", Done("c.zip", 1, std::nullopt, 7200),
            "c.zip from host: done, 1 byte in 2 hours, not verified"},
        DownloadCase {"Failed", Failed("missing.zip", "Not Found", 2),
            "missing.zip from host: failed after 2 seconds: Not Found"},
        DownloadCase {"FailedWithoutAReason", Failed("x.zip", "", 61),
            "x.zip from host: failed after 1 minute"},
        DownloadCase {
            "Canceled", Canceled("big.iso", 300), "big.iso from host: canceled after 5 minutes"},
        DownloadCase {"CanceledBeforeItStarted", Canceled("big.iso", -1),
            "big.iso from host: canceled before it started"}),
    [](const testing::TestParamInfo<DownloadCase> &info) { return info.param.name; });

TEST(NightSummaryStored, ComesBackAsItWasAndRefusesWhatIsNotOne)
{
    // Tab, line break and backslash have a meaning of their own in the stored form, so a name or
    // reason that contains them comes back whole only if they are escaped.
    NightDownload odd = Failed("tab\there.zip", "line\nbreak \\ back", 7);
    odd.checksum = "sha256:00ff";
    odd.findChecksum = true;
    const NightSummary summary =
        Of({Done("a.iso", 12, DigestAlgorithm::Sha512), odd, Canceled("c", -1)});
    // Compares the whole summary, so the checksum fields and the -1 seconds must survive as well
    // as what the texts show.
    EXPECT_EQ(NightSummary::FromStored(summary.Stored()), summary);
    EXPECT_EQ(NightSummary::FromStored(""), std::nullopt);
    EXPECT_EQ(NightSummary::FromStored("hello\n"), std::nullopt);
    // The first line is right but the record lacks most of its fields; it is refused rather than
    // filled up with defaults.
    EXPECT_EQ(NightSummary::FromStored("dawnfetch night 1\ndone\tx\n"), std::nullopt);
    // One bad line after a valid summary makes the whole text invalid: the good part is not
    // returned on its own.
    EXPECT_EQ(NightSummary::FromStored(summary.Stored() + "bad\\q\n"), std::nullopt);
}

// Records what the window would show.
class RecordingHost final : public NightSummaryHost
{
public:
    void ShowNightSummary(const NightSummary &summary) override { shown.push_back(summary); }
    std::vector<NightSummary> shown;
};

std::string FileAt(const std::string &path)
{
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// Monday 4 January 2027.
constexpr std::int64_t kDay = 20822;

// A recorder with a real NightLog in a temporary folder and a fake clock at 6:12 AM on 4 January
// 2027. Jobs go in through Job(), NightEnded() closes the night, and the tests look at the files
// on disk and at host.shown.
struct NightFixture
{
    NightFixture() { clock.Set(kDay, 6, 12); }

    // One job: started, `seconds` later ended as `download`.
    void Job(NightDownload download, std::chrono::seconds seconds)
    {
        // The recorder times the job from here to JobEnded() by the clock. A download built with
        // 120 seconds but run for 4320 is therefore written as 1 hour 12 minutes.
        recorder.JobStarted();
        clock.Advance(seconds);
        recorder.JobEnded(std::move(download));
    }

    TempDir state;
    // Needs the path of the folder above, and the recorder below needs all the members before it,
    // so their order must stay.
    NightLog log {NightLog::FolderUnder(state.Path().string())};
    FakeClock clock;
    RecordingHost host;
    ReportList report;
    NightRecorder recorder {host, report, clock, &log};
};

TEST(NightRecorder, WritesTheNightsFileWithEveryDownloadAndShowsTheSummary)
{
    NightFixture night;
    night.Job(Done("a.iso", 2'000'000'000, DigestAlgorithm::Sha256), 4320s);
    night.Job(Failed("missing.zip", "Not Found"), 2s);
    // Canceled while it waited for its start time: it never started.
    night.recorder.JobEnded(Canceled("big.iso"));
    // False says that no power off follows, so the summary is shown now and not held.
    night.recorder.NightEnded(false);

    EXPECT_EQ(night.log.Folder(), night.state.File("dawnfetch/nights"));
    EXPECT_EQ(FileAt(night.state.File("dawnfetch/nights/2027-01-04.txt")),
        "Ended at 6:12 AM\n"
        "Overnight: 1 of 3 downloads done, 2.0 GB; 1 failed: missing.zip (Not Found); "
        "1 canceled: big.iso\n"
        "\n"
        "a.iso from host: done, 2.0 GB in 1 hour 12 minutes, SHA-256 verified\n"
        "missing.zip from host: failed after 2 seconds: Not Found\n"
        "big.iso from host: canceled before it started\n");
    // The names of downloads are private, so only the owner may enter the folder. The mask keeps
    // the nine permission bits and leaves out others, such as a set-group-ID bit taken over from
    // the parent folder.
    EXPECT_EQ(
        std::filesystem::status(night.log.Folder()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);
    ASSERT_EQ(night.host.shown.size(), 1u);
    EXPECT_EQ(night.host.shown[0].Downloads().size(), 3u);
    EXPECT_EQ(night.host.shown[0].Failed().size(), 1u);
    // The failed and the canceled download have no saved file, so one path remains of three
    // downloads.
    EXPECT_EQ(
        night.host.shown[0].SavedFiles(), std::vector<std::string> {"/home/me/Desktop/a.iso"});
    // The next night begins empty; a night's end with nothing ended does nothing.
    EXPECT_TRUE(night.recorder.Night().Empty());
    night.recorder.NightEnded(false);
    EXPECT_EQ(night.host.shown.size(), 1u);
}

TEST(NightRecorder, ASecondNightOfTheSameDayFollowsTheFirstInItsFile)
{
    NightFixture night;
    night.Job(Done("a.iso", 1000), 3s);
    night.recorder.NightEnded(false);
    // Still the same date, so the second night goes into the same file, after a blank line, and
    // must not replace the first.
    night.clock.Set(kDay, 23, 5);
    night.Job(Failed("b.zip", "Not Found"), 1s);
    night.recorder.NightEnded(false);
    EXPECT_EQ(FileAt(night.log.NightFile(kDay)),
        "Ended at 6:12 AM\n"
        "Overnight: 1 of 1 download done, 1.0 kB\n"
        "\n"
        "a.iso from host: done, 1.0 kB in 3 seconds, not verified\n"
        "\n"
        "Ended at 11:05 PM\n"
        "Overnight: 0 of 1 download done; 1 failed: b.zip (Not Found)\n"
        "\n"
        "b.zip from host: failed after 1 second: Not Found\n");
    // One download each: its own notification said it.
    EXPECT_TRUE(night.host.shown.empty());
    // Both nights share one file, so the newest night is found by its date.
    const std::optional<NightLog::Night> newest = night.log.Newest();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->date, "2027-01-04");
}

TEST(NightLog, KeepsTheNewestThirtyNightsAndNothingElseOfTheFolderGoes)
{
    TempDir state;
    NightLog log(state.File("nights"));
    ASSERT_TRUE(MakeFolders(log.Folder()));
    const std::string other = log.Folder() + "/notes.txt";
    ASSERT_TRUE(ReplaceFileAtomically(other, "mine\n"));
    // Writes 35 nights, from 34 days ago to today. With 30 kept the five oldest must go, and the
    // first one left is from 29 days ago.
    for (std::int64_t day = kDay - 34; day <= kDay; ++day)
        ASSERT_TRUE(log.Write(day, "night " + NightLog::DateText(day) + "\n"));
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(log.Folder()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. Sorted by name the dates come oldest first, and
    // "notes.txt" last, since digits sort before letters.
    std::sort(names.begin(), names.end());
    // The one more is notes.txt, which is not a night's file and must neither be removed nor
    // counted among the thirty.
    ASSERT_EQ(names.size(), NightLog::kNightsKept + 1);
    EXPECT_EQ(names.front(), NightLog::DateText(kDay - 29) + ".txt");
    EXPECT_EQ(names[NightLog::kNightsKept - 1], "2027-01-04.txt");
    EXPECT_EQ(names.back(), "notes.txt");
    EXPECT_EQ(log.Newest()->text, "night 2027-01-04\n");
}

TEST(NightRecorder, APowerOffNightsSummaryComesAtTheNextStart)
{
    NightFixture night;
    night.Job(Done("a.iso", 1000), 3s);
    night.Job(Failed("missing.zip", "Not Found"), 2s);
    // True says that the computer is about to power off: nobody would see a summary now, so it
    // goes into a ".held" file beside the night's text.
    night.recorder.NightEnded(true);
    // Written, and held rather than shown.
    EXPECT_TRUE(std::filesystem::exists(night.log.NightFile(kDay)));
    EXPECT_TRUE(std::filesystem::exists(night.state.File("dawnfetch/nights/2027-01-04.held")));
    EXPECT_TRUE(night.host.shown.empty());
    EXPECT_TRUE(night.recorder.Holding());

    // The next start of the program.
    RecordingHost host;
    FakeClock clock;
    NightLog log(NightLog::FolderUnder(night.state.Path().string()));
    // A second log and recorder on the same folder share nothing in memory with the first that
    // holds the night, so what is shown next was read from the disk.
    NightRecorder next(host, night.report, clock, &log);
    EXPECT_TRUE(next.ShowHeldSummary());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].Line(),
        "Overnight: 1 of 2 downloads done, 1.0 kB; 1 failed: missing.zip (Not Found)");
    // The address is not in the text for the user; that it comes back shows that the whole record
    // was stored, not just its line.
    EXPECT_EQ(host.shown[0].Failed()[0].address, "http://host/missing.zip");
    // Removed once it is shown, so that later starts do not show the same night again.
    EXPECT_FALSE(std::filesystem::exists(night.state.File("dawnfetch/nights/2027-01-04.held")));
    // Once only.
    EXPECT_FALSE(next.ShowHeldSummary());
    EXPECT_EQ(host.shown.size(), 1u);
    EXPECT_FALSE(next.Holding());
}

// A night of one download is normally not summed up, but after a power off it is.
TEST(NightRecorder, APowerOffNightOfOneDownloadIsSummedUpAtTheNextStartToo)
{
    NightFixture night;
    night.Job(Failed("missing.zip", "Not Found"), 2s);
    night.recorder.NightEnded(true);
    NightRecorder next(night.host, night.report, night.clock, &night.log);
    next.ShowHeldSummary();
    ASSERT_EQ(night.host.shown.size(), 1u);
    EXPECT_EQ(night.host.shown[0].Line(),
        "Overnight: 0 of 1 download done; 1 failed: missing.zip (Not Found)");
}

TEST(NightRecorder, APowerOffCalledOffShowsTheSummaryAtOnce)
{
    NightFixture night;
    night.Job(Done("a.iso", 1000), 3s);
    night.Job(Done("b.iso", 1000), 3s);
    night.recorder.NightEnded(true);
    EXPECT_TRUE(night.host.shown.empty());
    // The computer stays on, so the held summary is shown straight away and its file removed.
    // Otherwise it would come up again at the next start.
    night.recorder.PowerOffCalledOff();
    EXPECT_FALSE(night.recorder.Holding());
    ASSERT_EQ(night.host.shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(night.state.File("dawnfetch/nights/2027-01-04.held")));
    // With nothing held any more, a second call must do nothing.
    night.recorder.PowerOffCalledOff();
    EXPECT_EQ(night.host.shown.size(), 1u);
}

// A job that never started counts in a night beside others that ran, but does not make a night by
// itself. The recorder still has to drop these two, or they would turn up in the next night's
// summary.
TEST(NightRecorder, JobsCanceledBeforeTheyStartedMakeNoNight)
{
    NightFixture night;
    night.recorder.JobEnded(Canceled("a.iso"));
    night.recorder.JobEnded(Canceled("b.iso"));
    night.recorder.NightEnded(false);
    EXPECT_FALSE(std::filesystem::exists(night.log.NightFile(kDay)));
    EXPECT_TRUE(night.host.shown.empty());
    EXPECT_TRUE(night.recorder.Night().Empty());
}

TEST(NightRecorder, ANightsFileThatCantBeWrittenIsSaidAndTheSummaryShownAllTheSame)
{
    TempDir state;
    // A file where the folder would be.
    ASSERT_TRUE(ReplaceFileAtomically(state.File("nights"), "not a folder\n"));
    // The log's folder has the path of an existing plain file, so it cannot be created and the
    // write must fail.
    NightLog log(state.File("nights"));
    RecordingHost host;
    ReportList report;
    FakeClock clock;
    clock.Set(kDay, 6, 12);
    NightRecorder recorder(host, report, clock, &log);
    // Two downloads, because a night of one would show no summary, and the last check would say
    // nothing about the failed write.
    recorder.JobEnded(Done("a.iso", 1));
    recorder.JobEnded(Done("b.iso", 1));
    recorder.NightEnded(false);
    const std::string line =
        "The night's summary could not be written to " + state.File("nights/2027-01-04.txt");
    // The failure is reported in a single line that names the file, and does not keep the summary
    // from the user.
    EXPECT_EQ(report.Lines(), std::vector<std::string> {line});
    EXPECT_EQ(host.shown.size(), 1u);
}

TEST(NightRecorder, WithoutAFolderTheSummaryIsShownAllTheSame)
{
    RecordingHost host;
    ReportList report;
    FakeClock clock;
    // A null log means there is no place for the nights: nothing is written, and the summary still
    // reaches the host.
    NightRecorder recorder(host, report, clock, nullptr);
    recorder.JobEnded(Done("a.iso", 1));
    recorder.JobEnded(Done("b.iso", 1));
    recorder.NightEnded(false);
    EXPECT_EQ(host.shown.size(), 1u);
    // A held summary lives in the log's folder. Without a log there is none to find, and the call
    // must leave the count at one.
    recorder.ShowHeldSummary();
    EXPECT_EQ(host.shown.size(), 1u);
}

} // namespace
