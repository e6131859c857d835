// The download list's table as people read it: each column of a row, the row as a sentence, the
// progress and speed of the running entry, the end question's words, and what Retry and Move
// may do.

#include "schedule/ListRows.h"
#include "schedule/ListTexts.h"
#include "schedule/SchedulingTexts.h"
#include "tests/schedule/ListFixture.h"

#include <string>
#include <vector>

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using enum EntryState;

namespace {

std::vector<std::string> Sentences(const std::vector<ListRow> &rows)
{
    std::vector<std::string> sentences;
    for (const ListRow &row : rows)
        sentences.push_back(row.sentence);
    return sentences;
}

} // namespace

TEST_F(ListTest, EachRowReadsColumnByColumnAndAsOneSentence)
{
    m_runner->StopList();
    ASSERT_TRUE(m_runner->AddEntry(At(kAlpha, "2", "30", kAmPmAm, "5")));
    ASSERT_EQ(m_runner->AddAfterPrevious({kBeta}), 1u);
    ASSERT_TRUE(m_runner->AddEntry(Now("ftp://gamma/pub/c.iso", "1")));
    ListRows rows;
    const std::vector<ListRow> &table = rows.Update(m_runner->List(), m_job, *m_scheduler, m_clock);

    ASSERT_EQ(table.size(), 3u);
    const ListRow &first = table[0];
    EXPECT_EQ(first.name, "a.zip");
    EXPECT_EQ(first.host, "alpha");
    EXPECT_EQ(first.start, "2:30 AM");
    EXPECT_EQ(first.percent, -1);
    EXPECT_EQ(first.progress, "");
    EXPECT_EQ(first.speed, "");
    EXPECT_EQ(first.timeLeft, "");
    EXPECT_EQ(first.state, "waiting");
    EXPECT_EQ(first.retries, "5 retries");
    EXPECT_FALSE(first.finished);
    EXPECT_EQ(Sentences(table),
        (Strings {"a.zip from alpha, starts at 2:30 AM, 5 retries, waiting",
            "b.zip from beta, starts after the one before, 3 retries, waiting",
            "c.iso from gamma, starts now, 1 retry, waiting"}));
    for (const ListRow &row : table)
        EXPECT_EQ(row.sentence.find('|'), std::string::npos);
}

TEST_F(ListTest, TheRunningRowShowsWhenItStartedItsProgressSpeedAndTimeLeft)
{
    m_clock.Set(1, 5);
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    ListRows rows;
    m_runner->OnTick(); // alpha's first attempt
    m_job.m_nBytesExpected = 4'000'000;
    m_job.m_nBytesReceived = 1'000'000;
    rows.Update(m_runner->List(), m_job, *m_scheduler, m_clock);
    // Ten seconds on, at a megabyte a second; the clock's minute has moved on meanwhile.
    m_clock.Set(1, 6);
    m_clock.Advance(1s);
    m_job.m_nBytesReceived = 2'000'000;
    const ListRow running = rows.Update(m_runner->List(), m_job, *m_scheduler, m_clock).at(0);

    EXPECT_EQ(running.start, "started 1:05 AM");
    EXPECT_EQ(running.percent, 50);
    EXPECT_EQ(running.progress, "50%");
    EXPECT_EQ(running.speed, "1.0 MB/s");
    EXPECT_EQ(running.timeLeft, "2 seconds");
    EXPECT_EQ(running.state, "downloading");
    EXPECT_EQ(running.sentence,
        "a.zip from alpha, started at 1:05 AM, 50%, 1.0 MB/s, 2 seconds left, 3 retries, "
        "downloading");

    // Done: the bar full, the start kept; the next one started at once.
    Complete();
    m_runner->OnTick();
    const std::vector<ListRow> &after = rows.Update(m_runner->List(), m_job, *m_scheduler, m_clock);
    EXPECT_EQ(after.at(0).start, "started 1:05 AM");
    EXPECT_EQ(after.at(0).progress, "100%");
    EXPECT_EQ(after.at(0).speed, "");
    EXPECT_TRUE(after.at(0).finished);
    EXPECT_EQ(after.at(0).sentence, "a.zip from alpha, started at 1:05 AM, 100%, done");
    EXPECT_EQ(after.at(1).start, "started 1:06 AM");
}

TEST_F(ListTest, ARetryWaitHasNoSpeedAndAFailedRowShowsWhatItsPartFileHolds)
{
    m_runner->AddEntry(Now(kAlpha, "1"));
    ListRows rows;
    m_runner->OnTick();
    m_job.m_nBytesExpected = 1000;
    m_job.m_nBytesReceived = 100;
    m_job.m_resume.partFile = PartFileMark {"a.zip.part", 1, 8, 99, 400, 1234, "/home/u/Desktop"};
    m_job.m_resume.wholeFileSize = 1000;
    FailAttempt();
    m_runner->OnTick(); // the retry waits its 60 seconds
    m_clock.Advance(1s);
    rows.Update(m_runner->List(), m_job, *m_scheduler, m_clock);
    m_clock.Advance(1s);
    const ListRow waiting = rows.Update(m_runner->List(), m_job, *m_scheduler, m_clock).at(0);
    EXPECT_EQ(waiting.state, "retry in 58 s");
    EXPECT_EQ(waiting.speed, "");

    FailFinally();
    m_runner->OnTick();
    const ListRow failed = rows.Update(m_runner->List(), m_job, *m_scheduler, m_clock).at(0);
    EXPECT_EQ(failed.state, "failed");
    EXPECT_EQ(failed.progress, "40%");
    EXPECT_EQ(failed.retries, "");
    EXPECT_EQ(failed.sentence, "a.zip from alpha, started at 1:00 AM, 40%, failed");
}

TEST_F(ListTest, TheEndQuestionNamesUpToFiveAddressesThenHowManyMore)
{
    const struct
    {
        const char *name;
        Strings addresses;
        std::string question;
    } cases[] = {
        {"one", {"http://h/1"},
            "1 download failed or was canceled: http://h/1. Would you like to save its address "
            "in the Clipboard?"},
        {"two", {"http://h/1", "http://h/2"},
            "2 downloads failed or were canceled: http://h/1 and http://h/2. Would you like to "
            "save their addresses in the Clipboard?"},
        {"five", {"http://h/1", "http://h/2", "http://h/3", "http://h/4", "http://h/5"},
            "5 downloads failed or were canceled: http://h/1, http://h/2, http://h/3, "
            "http://h/4 and http://h/5. Would you like to save their addresses in the "
            "Clipboard?"},
        {"seven",
            {"http://h/1", "http://h/2", "http://h/3", "http://h/4", "http://h/5", "http://h/6",
                "http://h/7"},
            "7 downloads failed or were canceled: http://h/1, http://h/2, http://h/3, "
            "http://h/4, http://h/5 and 2 more. Would you like to save their addresses in the "
            "Clipboard?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListTexts::SaveAddressesQuestion(c.addresses), c.question);
        EXPECT_TRUE(ListTexts::IsSaveAddressesQuestion(c.question));
    }
}

TEST_F(ListTest, NothingMovesAboveTheRunningEntryNorMovesIt)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta, kGamma});
    m_runner->OnTick();
    ASSERT_EQ(EntryStates(), (std::vector<EntryState> {Loaded, Waiting, Waiting}));

    EXPECT_FALSE(m_runner->List().CanMoveUp(1));
    EXPECT_FALSE(m_runner->MoveUp(1));
    EXPECT_FALSE(m_runner->MoveDown(0));
    EXPECT_TRUE(m_runner->MoveDown(1));
    EXPECT_EQ(EntryAddresses(), (Strings {kAlpha, kGamma, kBeta}));

    // Below a finished row the running one stays put too.
    Complete();
    m_runner->OnTick(); // gamma runs
    EXPECT_FALSE(m_runner->MoveUp(1));
    EXPECT_FALSE(m_runner->MoveDown(0));
    EXPECT_TRUE(m_runner->Remove(0)); // a finished row may go
    EXPECT_EQ(EntryAddresses(), (Strings {kGamma, kBeta}));
}

TEST_F(ListTest, RetryPutsAFailedEntryBelowTheRunningOneWithItsPartFile)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta, kGamma});
    m_runner->OnTick();
    const PartFileMark part {"a.zip.part", 1, 8, 99, 4096, 1234, "/home/u/Desktop"};
    m_job.m_resume.partFile = part;
    m_job.m_resume.validator = "\"etag-1\"";
    m_job.m_resume.wholeFileSize = 10000;
    FailFinally();
    m_runner->OnTick(); // alpha fails for good; beta comes
    m_runner->OnTick(); // beta runs
    ASSERT_EQ(EntryStates(), (std::vector<EntryState> {Failed, Loaded, Waiting}));
    // The list keeps the part's name; its checkpoint record says the rest.
    EXPECT_EQ(FileList().entries.at(0).resume.partFile.partName, part.partName);

    EXPECT_FALSE(m_runner->Retry(1)); // not the running one
    EXPECT_FALSE(m_runner->Retry(2)); // nor a waiting one
    EXPECT_EQ(m_runner->Retry(0), std::size_t {1});
    EXPECT_EQ(EntryAddresses(), (Strings {kBeta, kAlpha, kGamma}));
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {Loaded, Waiting, Waiting}));
    // It keeps its part file's name; at its start the job finds the part by its checkpoint
    // record and goes on from it.
    EXPECT_EQ(FileList().entries.at(1).resume.partFile.partName, part.partName);

    m_job.m_resume.partFile = {};
    m_job.m_resume.validator.clear();
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(m_job.m_strAddress, kAlpha);
}

TEST_F(ListTest, ACanceledEntryIsRetriedInPlaceWhenNothingRuns)
{
    m_runner->AddAfterPrevious({kAlpha});
    m_runner->OnTick();
    m_runner->OnCancelFromForm();
    m_runner->OnTick();
    ASSERT_EQ(EntryStates(), (std::vector<EntryState> {Cancelled}));
    EXPECT_EQ(m_runner->Retry(0), std::size_t {0});
    // Nothing ran: it is in the form at once.
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {Loaded}));
    EXPECT_EQ(m_job.m_strAddress, kAlpha);
}

TEST_F(ListTest, AnEntryAfterTheOneBeforeIsCheckedAsTheFormChecksIt)
{
    m_runner->StopList();
    JobFormValues form = At("gopher://alpha/a.zip", "", "", kAmPmAm);
    form.m_bAfterPrevious = true;
    EXPECT_FALSE(m_runner->AddEntry(form)); // no time is asked for, the address is
    ASSERT_EQ(EventsOf("message: ").size(), 1u);
    EXPECT_NE(
        EventsOf("message: ")[0], std::string("message: ") + SchedulingTexts::kNoSuchStartTime);
    form.m_strAddressText = kAlpha;
    ASSERT_TRUE(m_runner->AddEntry(form));
    EXPECT_EQ(m_runner->List().entries.at(0).start, EntryStart::AfterPrevious());
    // And back to a time of its own.
    ASSERT_TRUE(m_runner->ChangeStart(0, At(kAlpha, "3", "15", kAmPmPm)));
    EXPECT_EQ(m_runner->List().entries.at(0).start.kind, EntryStart::Kind::At);
    EXPECT_EQ(m_runner->List().entries.at(0).start.hour, 15);
    form.m_strHourText = "99";
    ASSERT_TRUE(m_runner->ChangeStart(0, form));
    EXPECT_EQ(m_runner->List().entries.at(0).start, EntryStart::AfterPrevious());
}
