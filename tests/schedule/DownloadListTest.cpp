/*
 * Drives a DownloadListRunner by hand through a fixture with a job record, a clock, a worker
 * starter and a host that notes events. A test adds entries, calls OnTick() to start an attempt,
 * sets how it ended, and ticks again so that the runner sees it, closes the entry and turns to the
 * next. Checks then read the job's fields, the entries' states, the noted events and the list
 * file, where changes must already be saved. Restart() followed by Restore() plays the next start
 * of the program; the job record outlives it, so tests that need a fresh one clear its fields
 * themselves.
 */
#include "schedule/JobStatusText.h"
#include "schedule/ListRowText.h"
#include "schedule/ListRows.h"
#include "schedule/ListTexts.h"
#include "schedule/OldPartMarks.h"
#include "schedule/SchedulingTexts.h"
#include "tests/schedule/ListFixture.h"
#include "tests/support/Files.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/OwnPart.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using States = std::vector<EntryState>;
using Strings = std::vector<std::string>;
using enum EntryState;

TEST_F(ListTest, EntriesRunOneAfterAnotherTopToBottom)
{
    // The result is the number of entries taken, here all three.
    EXPECT_EQ(m_runner->AddAfterPrevious({kAlpha, kBeta, kGamma}), 3u);
    // The first is in the form at once, accepted as a " Now" job.
    EXPECT_EQ(EntryStates(), (States {Loaded, Waiting, Waiting}));
    EXPECT_EQ(m_job.m_strAddress, kAlpha);
    EXPECT_EQ(m_job.m_bWaiting, 1);
    EXPECT_EQ(m_job.m_bStartNow, 1);

    for (const char *address : {kAlpha, kBeta, kGamma}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(m_job.m_strAddress, address);
        // This starts alpha only. An entry due at once already begins at the tick that ends the
        // one before, so for beta and gamma this tick finds the attempt running and must leave it
        // so.
        m_runner->OnTick(); // the first attempt starts
        EXPECT_EQ(m_job.m_bRunning, 1);
        Complete();
        m_runner->OnTick(); // the success, and the next entry into the form
    }
    EXPECT_EQ(EntryStates(), (States {Done, Done, Done}));
    EXPECT_EQ(EventsOf("line: Successful").size(), 3u);
    EXPECT_TRUE(EventsOf("ask:").empty());
    // The name the file was saved under is noted in the entry, where it stays after the job record
    // has gone on to gamma.
    EXPECT_EQ(m_runner->List().entries[1].savedName, "b.zip");
}

TEST_F(ListTest, AnEntryWhoseTimeHasNotComeWaitsInTheFormOnceTheOneBeforeHasEnded)
{
    m_runner->AddAfterPrevious({kAlpha});
    ASSERT_TRUE(m_runner->AddEntry(At(kBeta, "2", "30", kAmPmAm)));
    m_runner->OnTick();
    Complete();
    m_runner->OnTick();

    // Loaded as a job accepted for later: the form shows its time, the boxes are locked.
    EXPECT_EQ(EntryStates(), (States {Done, Loaded}));
    EXPECT_EQ(m_job.m_strAddress, kBeta);
    EXPECT_EQ(m_job.m_bWaiting, 1);
    EXPECT_EQ(m_job.m_bStartNow, 0);
    EXPECT_EQ(m_job.m_nStartHour, 2);
    EXPECT_EQ(m_job.m_nStartMinute, 30);
    EXPECT_EQ(EventsOf("disable boxes").size(), 2u);

    // The start is inclusive of its minute: nothing happens at 2:29, and the first tick at 2:30
    // begins the attempt.
    m_clock.Set(2, 29);
    m_runner->OnTick();
    EXPECT_EQ(m_job.m_bRunning, 0);
    m_clock.Set(2, 30);
    m_runner->OnTick();
    EXPECT_EQ(m_job.m_bRunning, 1);
}

// The next entry's count starts at nothing: the form's "Bytes received" while it waits, and the
// status bar once its attempt has begun and before its worker has counted anything.
TEST_F(ListTest, TheNextEntryShowsNoneOfTheLastOnesBytes)
{
    m_runner->AddAfterPrevious({kAlpha, kGamma});
    // Beta is added last, so the order is alpha, gamma, beta. Gamma covers a follower that starts
    // at once, beta one that waits in the form first.
    ASSERT_TRUE(m_runner->AddEntry(At(kBeta, "2", "30", kAmPmAm)));
    JobStatusText status;
    for (const char *address : {kAlpha, kGamma, kBeta}) {
        SCOPED_TRACE(address);
        if (address == kBeta)
            m_clock.Set(2, 30);
        m_runner->OnTick(); // the attempt starts; its worker has not yet begun
        ASSERT_EQ(m_job.m_bRunning, 1);
        EXPECT_EQ(m_job.m_nBytesReceived, 0);
        EXPECT_EQ(status.Update(m_job, *m_scheduler, m_clock),
            "Downloading " + m_job.m_strFileName + ": connecting");
        // Counts of a finished download, left in the job record on purpose: they are what the next
        // entry would wrongly show if loading it did not clear them.
        m_job.m_nBytesExpected = 5'000'000;
        m_job.m_nBytesReceived = 5'000'000;
        Complete();
        m_runner->OnTick(); // the success, and the next entry into the form
        if (address == kGamma) {
            EXPECT_EQ(m_job.m_strAddress, kBeta);
            EXPECT_EQ(m_job.m_bWaiting, 1);
            EXPECT_EQ(m_job.m_nBytesReceived, 0) << "while it waits for 2:30";
        }
    }
}

TEST_F(ListTest, AnEntryStartsAtOnceWhenItsTimeHasPassedByTheEndOfTheOneBefore)
{
    m_runner->AddAfterPrevious({kAlpha});
    m_runner->AddEntry(At(kBeta, "1", "05", kAmPmAm));
    m_runner->OnTick();
    // Beta was due at 1:05, and alpha ends at 1:40. Beta is loaded as a job for now; kept as a
    // timed job, it would wait for the next 1:05, a day later.
    m_clock.Set(1, 40); // a long download
    Complete();
    m_runner->OnTick();

    EXPECT_EQ(m_job.m_strAddress, kBeta);
    EXPECT_EQ(m_job.m_bStartNow, 1);
}

TEST_F(ListTest, RowsAreRemovedAndMovedWhileOneRuns)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta, kGamma});
    m_runner->OnTick();

    EXPECT_FALSE(m_runner->Remove(0)); // the running one goes only through Cancel
    // Rows count from 0. Moving row 2 up gives alpha, gamma, beta; removing row 2 then takes beta
    // away and leaves gamma as the last row, which can't move down.
    EXPECT_TRUE(m_runner->MoveUp(2));
    EXPECT_EQ(EntryAddresses(), (Strings {kAlpha, kGamma, kBeta}));
    EXPECT_TRUE(m_runner->Remove(2));
    EXPECT_FALSE(m_runner->MoveDown(1));
    // The file already has the two entries, without any tick in between: a change to the list is
    // saved as it is made.
    EXPECT_EQ(FileList().entries.size(), 2u);

    Complete();
    m_runner->OnTick();
    EXPECT_EQ(m_job.m_strAddress, kGamma);
    EXPECT_EQ(EntryStates(), (States {Done, Loaded}));
}

TEST_F(ListTest, FailuresAndCancelsGoOnToTheNextAndAreAskedAboutOnceAtTheEnd)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta, kGamma});
    // The answer is set beforehand, because the question comes within the tick that ends the list.
    m_host.m_answerYes = true;

    m_runner->OnTick();
    FailFinally();
    m_runner->OnTick(); // alpha has failed; beta comes
    EXPECT_EQ(m_job.m_strAddress, kBeta);
    m_runner->OnTick();
    m_runner->OnCancelFromForm();
    m_runner->OnTick(); // beta is cancelled; gamma comes
    EXPECT_EQ(m_job.m_strAddress, kGamma);
    // Two entries have ended badly by now, but gamma is still to run, so nothing may be asked yet.
    EXPECT_TRUE(EventsOf("ask:").empty());
    m_runner->OnTick();
    Complete();
    m_runner->OnTick();

    EXPECT_EQ(EntryStates(), (States {Failed, Cancelled, Done}));
    EXPECT_EQ(EventsOf("ask:"),
        Strings {std::string("ask: 2 downloads failed or were canceled: ") + kAlpha + " and "
            + kBeta + ". Would you like to save their addresses in the Clipboard?"});
    EXPECT_EQ(EventsOf("append"),
        (Strings {
            std::string("append failed: ") + kAlpha, std::string("append cancelled: ") + kBeta}));
}

TEST_F(ListTest, RowStatesReadAsTheStatusBarDoes)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick();
    ASSERT_EQ(m_job.m_strAddress, kAlpha);
    const auto state = [this](std::size_t row) {
        return ListRowText::State(m_runner->List().entries.at(row), m_job, *m_scheduler, m_clock);
    };
    ListRows rows;
    m_job.m_nBytesExpected = 1000;
    // 215 of 1000 bytes are 21.5 percent, and the row shows 21%: the share is cut down, not
    // rounded.
    m_job.m_nBytesReceived = 215;
    EXPECT_EQ(state(0), "downloading");
    EXPECT_EQ(rows.Update(m_runner->List(), m_job, *m_scheduler, m_clock).at(0).progress, "21%");
    m_runner->OnCancelFromForm();
    m_runner->OnTick(); // alpha is canceled; beta comes
    // The job record now belongs to beta, so alpha's row has to read its text from the entry's own
    // state.
    EXPECT_EQ(state(0), "canceled");
}

TEST_F(ListTest, NoMeansNothingIsSaved)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick();
    FailFinally();
    m_runner->OnTick();
    m_runner->OnTick();
    FailFinally();
    m_runner->OnTick();

    // Two failures, one question; declining it must leave nothing appended.
    EXPECT_EQ(EventsOf("ask:").size(), 1u);
    EXPECT_TRUE(EventsOf("append").empty());
}

// Where the owner shows the end question itself, it waits for the list's real end: entries
// held by Stop List are still to run.
TEST_F(ListTest, AWaitingEndQuestionComesOnlyOnceNoEntryIsLeftToRun)
{
    int asked = 0;
    m_hooks.endQuestionWaits = [&asked] { ++asked; };
    Restart();
    m_runner->AddAfterPrevious({kAlpha, kBeta, kGamma});
    m_runner->OnTick();
    FailFinally();
    m_runner->OnTick(); // alpha has failed; beta comes
    m_runner->OnTick();
    m_runner->StopList(); // beta is canceled, gamma held
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (States {Failed, Cancelled, Waiting}));
    EXPECT_EQ(asked, 0);
    // The question stays empty while it can't be answered yet, so an owner that looks at it early
    // finds nothing to show.
    EXPECT_TRUE(m_runner->EndQuestion().empty());

    m_runner->StartList();
    m_runner->OnTick();
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (States {Failed, Cancelled, Done}));
    EXPECT_EQ(asked, 1);
    // Alpha failed before the stop and beta was canceled by it. Both are kept until the list
    // really ends, in the order they have in the list.
    ASSERT_EQ(m_runner->EndQuestion().size(), 2u);
    EXPECT_EQ(m_runner->EndQuestion()[0].address, kAlpha);
    EXPECT_EQ(m_runner->EndQuestion()[1].address, kBeta);
    // Nothing was asked through the host, no box.
    EXPECT_TRUE(EventsOf("ask:").empty());

    // Yes saves the addresses, each noted as failed or cancelled, and either answer empties the
    // question so that it can't be answered twice.
    m_runner->AnswerEndQuestion(true);
    EXPECT_TRUE(m_runner->EndQuestion().empty());
    EXPECT_EQ(EventsOf("append"),
        (Strings {
            std::string("append failed: ") + kAlpha, std::string("append cancelled: ") + kBeta}));
}

TEST_F(ListTest, RemovingTheLastHeldEntryEndsTheList)
{
    int asked = 0;
    m_hooks.endQuestionWaits = [&asked] { ++asked; };
    Restart();
    m_runner->AddAfterPrevious({kAlpha, kBeta, kGamma});
    m_runner->OnTick();
    m_runner->StopList();
    m_runner->OnTick(); // alpha is canceled; beta and gamma held
    // The lower row goes first, so that beta is still row 1 for the next call. Gamma's removal
    // leaves beta to run; beta's leaves none, and the removal itself, without a tick, must then
    // bring up the question.
    ASSERT_TRUE(m_runner->Remove(2));
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(m_runner->Remove(1));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(m_runner->EndQuestion().size(), 1u);
    m_runner->AnswerEndQuestion(false);
    EXPECT_TRUE(m_runner->EndQuestion().empty());
    EXPECT_TRUE(EventsOf("append").empty());
}

TEST_F(ListTest, AJobAcceptedOnTheFormStandsFirstAndIsAskedAboutAsEverWhenItRunsAlone)
{
    m_runner->OnAcceptFromForm(Now(kAlpha));
    EXPECT_EQ(EntryAddresses(), Strings {kAlpha});
    EXPECT_EQ(EntryStates(), States {Loaded});
    m_runner->OnTick();
    FailFinally();
    m_runner->OnTick();

    // A job that ran alone gets the form's own question, without the count and the addresses that
    // the list's question gives.
    EXPECT_EQ(
        EventsOf("ask:"), Strings {std::string("ask: ") + SchedulingTexts::kSaveFailedQuestion});
    EXPECT_EQ(EntryStates(), States {Failed});
}

TEST_F(ListTest, TheListGoesOnAfterAJobAcceptedOnTheForm)
{
    // With the list stopped, beta is not loaded when it is added, and the form stays free. The
    // form still takes alpha while the list is held, and puts it above beta.
    m_runner->StopList();
    m_runner->AddAfterPrevious({kBeta});
    m_runner->OnAcceptFromForm(At(kAlpha, "3", "00", kAmPmAm));
    m_runner->StartList();
    EXPECT_EQ(EntryAddresses(), (Strings {kAlpha, kBeta}));
    EXPECT_EQ(m_job.m_strAddress, kAlpha);

    m_clock.Set(3, 0);
    m_runner->OnTick();
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(m_job.m_strAddress, kBeta);
    EXPECT_EQ(EntryStates(), (States {Done, Loaded}));
}

TEST_F(ListTest, StopListCancelsTheRunningEntryAndHoldsTheRestUntilStartList)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick();
    m_runner->StopList();
    // StopList() only asks for the cancel. The worker's attempt is over, and the entry is marked,
    // at the tick that follows.
    EXPECT_EQ(g_bCancelRequest, 1);
    m_runner->OnTick();

    EXPECT_EQ(EntryStates(), (States {Cancelled, Waiting}));
    EXPECT_TRUE(FileList().held);
    EXPECT_EQ(EventsOf("ask:").size(), 1u); // the list's end, for now

    // The hold is read back from the file, so a restart alone must not set beta going; StartList()
    // is what lifts it.
    Restart();
    m_runner->Restore();
    EXPECT_EQ(m_runner->List().Loaded(), std::nullopt); // still held
    m_runner->StartList();
    EXPECT_EQ(m_job.m_strAddress, kBeta);
}

TEST_F(ListTest, TheNextEntryWaitsForTheLastWorkerToReturn)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick();
    m_runner->OnCancelFromForm();
    // The job is over but its worker still runs. Loading beta now would give two workers one job
    // record, so beta stays waiting, and no message is shown for it.
    m_workers.m_bAlive = true; // still winding down after the cancel
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (States {Cancelled, Waiting}));
    EXPECT_TRUE(EventsOf("message:").empty());

    // A second tick with the worker still alive: the wait must last as long as the worker does,
    // not just one tick.
    m_runner->OnTick();
    m_workers.m_bAlive = false;
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (States {Cancelled, Loaded}));
}

TEST_F(ListTest, AnEntryForNowStartsAtTheTickThatEndsTheOneBefore)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick();
    Complete();
    m_runner->OnTick(); // alpha's success, at the same second

    EXPECT_EQ(EntryStates(), (States {Done, Loaded}));
    EXPECT_EQ(m_job.m_strAddress, kBeta);
    EXPECT_EQ(m_job.m_bRunning, 1);
    // One worker start for alpha and one for beta, so the handover started beta's attempt exactly
    // once.
    EXPECT_EQ(EventsOf("worker"), (Strings {"worker 0", "worker 0"}));
}

TEST_F(ListTest, AWorkerCountedOutHandsOverToTheNextEntryAtTheTickThatSeesIt)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick();
    Complete();
    // The success is counted at once and alpha becomes Done, though its worker has not returned;
    // only the handover waits for it.
    m_workers.m_bAlive = true; // alpha's worker closes its file
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (States {Done, Waiting}));

    m_workers.m_bAlive = false;
    m_runner->OnTick(); // the tick the worker's return brings
    EXPECT_EQ(EntryStates(), (States {Done, Loaded}));
    EXPECT_EQ(m_job.m_bRunning, 1);
    EXPECT_EQ(EventsOf("worker").size(), 2u);
}

TEST_F(ListTest, AJobForNowAcceptedOnTheFormStartsWithoutWaitingForATick)
{
    m_runner->OnAcceptFromForm(Now(kAlpha));
    // No OnTick() has been called here: accepting the job starts its first attempt by itself.
    EXPECT_EQ(m_job.m_bRunning, 1);
    EXPECT_EQ(m_job.m_nAttempt, 1u);
    EXPECT_EQ(EventsOf("worker"), Strings {"worker 0"});

    // One for later waits for its minute as ever.
    Complete();
    m_runner->OnTick();
    m_runner->OnAcceptFromForm(At(kBeta, "1", "01", kAmPmAm));
    EXPECT_EQ(m_job.m_bRunning, 0);
    EXPECT_EQ(m_job.m_bWaiting, 1);
    m_clock.Set(1, 1);
    m_runner->OnTick();
    EXPECT_EQ(m_job.m_bRunning, 1);
}

TEST_F(ListTest, EntriesAreCheckedAsTheFormChecksThem)
{
    const struct
    {
        const char *name;
        JobFormValues form;
        // The message expected, or nullptr where the test only asks that one message appears and
        // leaves its words open.
        const char *message;
    } cases[] = {
        {"an hour no clock shows", At(kAlpha, "13", "00", kAmPmPm),
            SchedulingTexts::kNoSuchStartTime},
        {"a minute no clock shows", At(kAlpha, "1", "75", kAmPmAm),
            SchedulingTexts::kNoSuchStartTime},
        {"an empty hour", At(kAlpha, "", "30", kAmPmAm), SchedulingTexts::kNoSuchStartTime},
        {"an empty minute", At(kAlpha, "2", " ", kAmPmAm), SchedulingTexts::kNoSuchStartTime},
        {"a refused address", Now("ftps://alpha/a.zip"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Events pile up over the cases, so they are cleared for the count of one message to be
        // this case's own.
        m_events.clear();
        EXPECT_FALSE(m_runner->AddEntry(c.form));
        const Strings messages = EventsOf("message: ");
        ASSERT_EQ(messages.size(), 1u);
        if (c.message) {
            EXPECT_EQ(messages[0], std::string("message: ") + c.message);
        }
    }
    EXPECT_TRUE(m_runner->List().entries.empty());
}

TEST_F(ListTest, AStartIsTheNextTimeTheClockShowsIt)
{
    m_clock.Set(5, 3, 0);
    // Held, the entries stay as they were added, and their starts can be read before any of them
    // is loaded.
    m_runner->StopList();
    m_runner->AddEntry(At(kAlpha, "2", "30", kAmPmAm)); // passed today: tomorrow
    m_runner->AddEntry(At(kBeta, "3", "00", kAmPmAm)); // this minute: now
    m_runner->AddEntry(At(kGamma, "11", "15", kAmPmPm));
    // The clock stands at day 5, 3:00. 2:30 has passed, so it becomes day 6; 3:00 is the present
    // minute and still counts as day 5; 11:15 PM is ahead and becomes 23:15 on day 5.
    const auto &entries = m_runner->List().entries;
    EXPECT_EQ(entries[0].start, (EntryStart {EntryStart::Kind::At, 6, 2, 30}));
    EXPECT_EQ(entries[1].start, (EntryStart {EntryStart::Kind::At, 5, 3, 0}));
    EXPECT_EQ(entries[2].start, (EntryStart {EntryStart::Kind::At, 5, 23, 15}));
    EXPECT_EQ(DownloadListRunner::StartText(entries[2].start), "11:15 PM");
}

TEST_F(ListTest, TheEntryInTheFormGetsAnotherStartWhileItWaitsForItsTime)
{
    m_runner->AddEntry(At(kAlpha, "2", "30", kAmPmAm));
    ASSERT_EQ(m_job.m_nStartHour, 2);
    m_events.clear();
    // Only the start is taken from these form values. The empty address must neither be refused
    // nor replace the entry's own.
    EXPECT_TRUE(m_runner->ChangeStart(0, At("", "4", "15", kAmPmAm)));
    // Taken back without a line, and loaded again with its new time.
    EXPECT_TRUE(EventsOf("line:").empty());
    EXPECT_EQ(EntryStates(), (States {Loaded}));
    EXPECT_EQ(m_job.m_bWaiting, 1);
    EXPECT_EQ(m_job.m_nStartHour, 4);
    EXPECT_EQ(m_job.m_nStartMinute, 15);
    EXPECT_EQ(FileList().entries.at(0).start.hour, 4);

    // Once its attempt has begun it keeps its start.
    m_clock.Set(4, 15);
    m_runner->OnTick();
    ASSERT_EQ(m_job.m_bRunning, 1);
    // Running at 4:15, the entry refuses a new start: the time it was waiting for has been used.
    EXPECT_FALSE(m_runner->ChangeStart(0, At("", "5", "00", kAmPmAm)));
}

TEST_F(ListTest, AChangedStartIsTakenWhenTheEntryIsLoaded)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick(); // alpha's attempt begins
    EXPECT_FALSE(m_runner->ChangeStart(0, At("", "2", "00", kAmPmAm))); // running
    // The waiting row takes the new start without touching the form, where alpha is running.
    // Beta's job then shows it once alpha has ended.
    EXPECT_TRUE(m_runner->ChangeStart(1, At("", "2", "00", kAmPmAm)));
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(m_job.m_strAddress, kBeta);
    EXPECT_EQ(m_job.m_bStartNow, 0);
    EXPECT_EQ(m_job.m_nStartHour, 2);
}

TEST_F(ListTest, TheEntryInTheFormMayBeRemovedWhileItWaitsForItsTimeButNotWhileItRuns)
{
    m_runner->AddEntry(At(kAlpha, "2", "30", kAmPmAm));
    m_runner->AddAfterPrevious({kBeta});
    ASSERT_EQ(EntryStates(), (States {Loaded, Waiting}));
    // Loaded but still waiting for 2:30. The Loaded state alone does not forbid removal; a begun
    // attempt does.
    ASSERT_EQ(m_job.m_bWaiting, 1);
    EXPECT_TRUE(m_runner->Remove(0));
    // The next one comes into the form, and starts.
    EXPECT_EQ(EntryAddresses(), (Strings {kBeta}));
    EXPECT_EQ(FileList().entries.size(), 1u);
    EXPECT_EQ(m_job.m_strAddress, kBeta);
    m_runner->OnTick();
    ASSERT_EQ(m_job.m_bRunning, 1);
    // The same call on the same row now fails, because beta's attempt has begun. It can only be
    // ended by a cancel.
    EXPECT_FALSE(m_runner->Remove(0));
    EXPECT_EQ(EntryStates(), (States {Loaded}));
}

TEST_F(ListTest, TwoWaitingEntriesComeBackInOrderAfterARestart)
{
    // Held while both are added, so alpha is loaded by StartList() with beta already behind it.
    m_runner->StopList();
    m_runner->AddEntry(At(kAlpha, "2", "30", kAmPmAm));
    m_runner->AddAfterPrevious({kBeta});
    m_runner->StartList();
    ASSERT_EQ(m_job.m_strAddress, kAlpha);

    Restart();
    m_job.m_bWaiting = 0; // a new process: a fresh job record
    m_runner->Restore();
    EXPECT_EQ(EntryAddresses(), (Strings {kAlpha, kBeta}));
    EXPECT_EQ(EntryStates(), (States {Loaded, Waiting}));
    EXPECT_EQ(m_job.m_strAddress, kAlpha);
    EXPECT_EQ(m_job.m_nStartHour, 2);
    // The clock has not passed 2:30, so alpha goes back to waiting for it and nothing counts as
    // missed.
    EXPECT_TRUE(EventsOf("line: Missed").empty());
}

TEST_F(ListTest, AListStoppedWhenTheProgramEndedSaysSoAtTheNextStart)
{
    m_runner->StopList();
    // Though it is for now, the entry is not loaded into a stopped list, and it is still waiting
    // after the restart.
    m_runner->AddEntry(Now(kAlpha, "3"));

    Restart();
    m_runner->Restore();
    EXPECT_EQ(EventsOf("line: The download list is stopped"),
        Strings {"line: The download list is stopped; Start List goes on"});
    EXPECT_EQ(EntryStates(), (States {Waiting}));
    EXPECT_EQ(m_job.m_bRunning, 0);

    // Started again, it says nothing of it.
    m_runner->StartList();
    Restart();
    m_runner->Restore();
    // Events are kept across Restart(), so the one line counted here is the first restart's, and
    // the second added none.
    EXPECT_EQ(EventsOf("line: The download list is stopped").size(), 1u);
}

TEST_F(ListTest, AStartMissedWhileTheProgramWasClosedStartsAtOnceWithALine)
{
    m_runner->StopList();
    m_runner->AddEntry(At(kAlpha, "2", "30", kAmPmAm));
    m_runner->StartList();

    Restart();
    m_job.m_bWaiting = 0;
    // 7:45 is past the 2:30 start. The entry becomes a job for now, and a line says why it runs at
    // another time than the one chosen.
    m_clock.Set(7, 45);
    m_runner->Restore();
    EXPECT_EQ(m_job.m_bStartNow, 1);
    EXPECT_EQ(EventsOf("line: Missed"),
        Strings {"line: " + SchedulingTexts::MissedStartLine("a.zip", "alpha")});
}

TEST_F(ListTest, ARetrySpentStaysSpentAndThePartFileIsResumedAfterARestart)
{
    // Three retries to begin with. The first failure spends one and leaves 2, and after the
    // restart the limit is 2 + 1 = 3 attempts. A count started afresh would allow 4.
    m_runner->AddEntry(Now(kAlpha, "3"));
    m_runner->OnTick();
    m_job.m_resume.partFile = PartFileMark {"a.zip.part", 1, 8, 99, 4096, 1234, "/home/u/Desktop"};
    m_job.m_resume.validator = "\"etag-1\"";
    m_job.m_resume.wholeFileSize = 10000;
    m_job.m_resume.restIgnored = true;
    FailAttempt();
    m_runner->OnTick(); // the first retry begins
    ASSERT_EQ(m_job.m_nAttempt, 2u);
    // Only the part file's name is kept: its checkpoint record says the rest.
    const ListEntry saved = FileList().entries.at(0);
    EXPECT_EQ(saved.retriesLeft, 2);
    PartFileMark named;
    named.partName = "a.zip.part";
    EXPECT_EQ(saved.resume.partFile, named);
    EXPECT_EQ(saved.resume.validator, "");
    // -1 stands for a whole size that is not known. The size and the validator are no longer in
    // the list file, which keeps only the part's name and restIgnored.
    EXPECT_EQ(saved.resume.wholeFileSize, -1);
    EXPECT_TRUE(saved.resume.restIgnored);

    // The program ends without asking (a power cut); the next start goes on, and its attempt
    // finds the part file by its record.
    Restart();
    // The job record is emptied by hand, so that what is checked after Restore() can only have
    // come from the list file.
    m_job.m_bRunning = 0;
    m_job.m_bWaiting = 0;
    m_job.m_resume = {};
    m_job.m_strAddress.clear();
    m_runner->Restore();
    EXPECT_EQ(m_job.m_strAddress, kAlpha);
    EXPECT_EQ(m_job.m_nAttemptLimit, 3u); // two retries left, and the attempt
    // The name is not passed on as a mark: a mark with a name alone says nothing of the file's
    // identity, and the attempt looks the part up by its record.
    EXPECT_EQ(m_job.m_resume.partFile, PartFileMark {});
    EXPECT_TRUE(m_job.m_resume.restIgnored);
}

TEST_F(ListTest, AnEarlierBuildsWholePartMarkBecomesTheRecordThatFindsThePart)
{
    const std::string folder = m_folder.Path().string();
    const std::string partPath = m_folder.File("a.zip.part");
    WriteFileText(partPath, std::string(5000, 'a'));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(partPath.c_str(), &info), 0);
    // The file's time in nanoseconds. The seconds are widened to 64 bits before the
    // multiplication, which would overflow a narrower type.
    const std::int64_t modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    // The mark is built from the real file's device, inode, size of 5000 and time, so that it
    // matches. The list is held, so Restore() converts the mark without loading the entry into the
    // form.
    WriteFileText(m_folder.File(DownloadListFile::kFileName),
        "Dawnfetch download list 1\nheld 1\nentry\nid 3\naddress " + std::string(kAlpha)
            + "\nstart after\nretries 2\nstate waiting\npart 1 " + std::to_string(info.st_dev) + ' '
            + std::to_string(info.st_ino) + " 5000 " + std::to_string(modified)
            + " a.zip.part\npartfolder " + folder + "\nvalidator \"etag-1\"\nwhole 9000\nend\n");
    Restart();
    m_runner->Restore();
    PartFileMark named;
    named.partName = "a.zip.part";
    EXPECT_EQ(m_runner->List().entries.at(0).resume.partFile, named);
    // The shortened mark is saved at once. Otherwise the next start would find the whole mark
    // again and convert it a second time.
    EXPECT_EQ(FileList().entries.at(0).resume.partFile, named);

    // The part is now found by folder, name and address through the checkpoint store, and its
    // record carries the size, the validator and the whole size that the old lines held.
    const auto own = FindOwnPart(folder, "a.zip", kAlpha, CheckpointStore::ForUser());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->record.size, 5000u);
    EXPECT_EQ(own->record.validator, "\"etag-1\"");
    EXPECT_EQ(own->record.wholeSize, std::optional<std::uint64_t>(9000));
    EXPECT_EQ(own->mark.size, 5000u);

    // A part file that changed since the mark was taken gets no record.
    const std::string otherPath = m_folder.File("b.zip.part");
    WriteFileText(otherPath, "changed");
    ListEntry changed;
    changed.address = kBeta;
    // The mark claims 5000 bytes, while the file has the 7 of "changed"; the device and inode are
    // made up as well. The name stays in the entry, but no record is made, so the file is not
    // taken for the entry's part.
    changed.resume.partFile = {"b.zip.part", 1, 1, 1, 5000, 1, folder};
    TakeOldPartMark(changed, CheckpointStore::ForUser());
    EXPECT_EQ(changed.resume.partFile.partName, "b.zip.part");
    EXPECT_EQ(FindOwnPart(folder, "b.zip", kBeta, CheckpointStore::ForUser()), std::nullopt);
}

TEST_F(ListTest, TheConfirmedExitKeepsTheRunningEntryForTheNextStart)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick();
    m_runner->OnConfirmedExit();
    // The running entry stays Loaded in the file and is not marked as cancelled. That state is
    // what lets Restore() take it up again ahead of beta.
    EXPECT_EQ(FileList().entries.at(0).state, EntryState::Loaded);
    EXPECT_EQ(m_runner->List().CountWaiting(), 1u);

    // The next start takes it up again, in its place, with its retries.
    Restart();
    m_job.m_bRunning = 0;
    m_job.m_bWaiting = 0;
    m_job.m_strAddress.clear();
    m_runner->Restore();
    EXPECT_EQ(m_job.m_strAddress, kAlpha);
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {EntryState::Loaded, EntryState::Waiting}));
    EXPECT_EQ(ListTexts::StayInListSentence(1), "1 download stays in the list for the next start.");
    EXPECT_EQ(ListTexts::StayInListSentence(2), "2 downloads stay in the list for the next start.");
}

TEST_F(ListTest, TheConfirmedExitCancelsOnlyAJobAcceptedOnTheForm)
{
    m_runner->OnAcceptFromForm(Now(kAlpha));
    m_runner->AddAfterPrevious({kBeta});
    // A job accepted on the form belongs to this run of the program, unlike one added to the list,
    // so the exit cancels it. Beta, added to the list, still waits for the next start.
    EXPECT_FALSE(m_runner->LoadedEntryOutlivesExit());
    m_runner->OnConfirmedExit();
    EXPECT_EQ(FileList().entries.at(0).state, EntryState::Cancelled);
    EXPECT_EQ(FileList().entries.at(1).state, EntryState::Waiting);
}

TEST_F(ListTest, ClearFinishedLeavesTheWaitingAndTheRunning)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta, kGamma});
    m_runner->OnTick();
    Complete();
    m_runner->OnTick();
    m_runner->ClearFinished();
    // Alpha is done and goes. Beta has started by then and gamma waits, and both stay in their
    // order.
    EXPECT_EQ(EntryAddresses(), (Strings {kBeta, kGamma}));
    EXPECT_EQ(FileList().entries.size(), 2u);
}

TEST_F(ListTest, AnUnreadableListIsSetAsideWithALineAndTheListStartsEmpty)
{
    // The stream is a temporary that closes at the end of this statement, so the text is on the
    // disk before Restore() reads it. It breaks off within the "held" line.
    std::ofstream(m_folder.File(DownloadListFile::kFileName)) << "Dawnfetch download list 1\nhe";
    m_runner->Restore();
    EXPECT_TRUE(m_runner->List().entries.empty());
    EXPECT_EQ(EventsOf("line: "),
        Strings {
            "line: " + ListTexts::ListSetAsideLine(m_folder.File("Dawnfetch.list.unreadable"))});
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("Dawnfetch.list.unreadable")));
}

TEST_F(ListTest, ADialledLinkStaysUpOnlyForANextEntryDueAtOnce)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->AddEntry(At(kGamma, "5", "00", kAmPmAm));
    m_runner->OnTick();
    m_job.m_bDialed = 1;
    // The connection's handle, which must come back in the "hang up" event: the link that was
    // dialed is the one that is dropped.
    m_job.m_hRasConn = 7;
    Complete();
    m_runner->OnTick();
    // Beta is due at once, so the link is left up for it. Dropping it here would mean dialing
    // again straight away.
    EXPECT_TRUE(EventsOf("hang up").empty());
    EXPECT_EQ(m_job.m_strAddress, kBeta);

    // Beta runs on the same link; gamma's time has not come, so the link goes.
    m_runner->OnTick();
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(EventsOf("hang up"), Strings {"hang up 7"});
    EXPECT_EQ(m_job.m_strAddress, kGamma);
}

TEST_F(ListTest, AHeldListHangsUpAtTheCancel)
{
    m_runner->AddAfterPrevious({kAlpha, kBeta});
    m_runner->OnTick();
    m_job.m_bDialed = 1;
    m_job.m_hRasConn = 7;
    // Beta is still in the list but held, so nothing is due at once, and the link goes when the
    // cancel is seen.
    m_runner->StopList();
    m_runner->OnTick();
    EXPECT_EQ(EventsOf("hang up"), Strings {"hang up 7"});
}

TEST_F(ListTest, AnEntrysChecksumGoesWithItIntoTheJobAndItsEndIntoTheEntry)
{
    JobFormValues refused = Now(kAlpha);
    // One digit short of the 32 that md5 needs. The entry is refused before it reaches the list.
    refused.m_strChecksumText = "md5:" + std::string(31, '0');
    EXPECT_FALSE(m_runner->AddEntry(refused));
    EXPECT_EQ(EventsOf("message:"), Strings {"message: Checksum has 31 hex digits; md5 needs 32."});
    EXPECT_TRUE(m_runner->List().entries.empty());

    const std::string sum = "sha256:" + std::string(64, 'a');
    JobFormValues first = Now(kAlpha);
    first.m_strChecksumText = sum;
    first.m_bFindChecksum = true;
    // The first address comes with the form's values, the others with a checksum text each; an
    // empty one means none. The wish to look for a sums file passes to all of them.
    ASSERT_TRUE(m_runner->AddEntries(first, {kBeta}, {""}));
    ASSERT_TRUE(m_job.m_typedChecksum);
    EXPECT_EQ(ChecksumText(*m_job.m_typedChecksum), sum);
    EXPECT_TRUE(m_job.m_bFindChecksum);
    m_runner->OnTick();
    // The worker's verdict: verified.
    m_job.m_verifiedBy = DigestAlgorithm::Sha256;
    Complete();
    m_runner->OnTick();
    EXPECT_EQ(m_runner->List().entries[0].verifiedBy, DigestAlgorithm::Sha256);
    // The follower has no checksum of its own, but looks for a sums file as the first does.
    EXPECT_FALSE(m_job.m_typedChecksum);
    EXPECT_TRUE(m_job.m_bFindChecksum);
    m_runner->OnTick();
    // The mismatch is noted next to the failure, so the entry can tell a wrong checksum from other
    // failures, and it must not count as verified by anything.
    m_job.m_bChecksumMismatch = 1;
    FailFinally();
    m_runner->OnTick();
    EXPECT_EQ(EntryStates(), (States {Done, Failed}));
    EXPECT_TRUE(m_runner->List().entries[1].checksumMismatch);
    EXPECT_FALSE(m_runner->List().entries[1].verifiedBy);

    // Both kept across a restart.
    Restart();
    m_runner->Restore();
    ASSERT_EQ(m_runner->List().entries.size(), 2U);
    EXPECT_EQ(m_runner->List().entries[0].checksum, sum);
    EXPECT_EQ(m_runner->List().entries[0].verifiedBy, DigestAlgorithm::Sha256);
    EXPECT_TRUE(m_runner->List().entries[1].checksumMismatch);
}

TEST_F(ListTest, AnAdditionPastTheFilesLimitIsRefusedWithALine)
{
    m_runner->AddAfterPrevious({kAlpha});
    // Room for a few bytes more, none for an entry.
    m_file->mostBytes = FormatDownloadList(m_runner->List()).size() + 10;
    m_events.clear();

    EXPECT_EQ(m_runner->AddAfterPrevious({kBeta}), 0u);
    EXPECT_FALSE(m_runner->AddEntry(Now(kGamma)));
    // Both addresses are refused together, with a line for each. With the two calls before, that
    // makes four lines, and the list in memory stays the one in the file.
    EXPECT_FALSE(m_runner->AddEntries(Now(kBeta), {kGamma}));
    EXPECT_EQ(EntryAddresses(), Strings {kAlpha});
    EXPECT_EQ(EventsOf("line: "),
        (Strings {"line: " + ListTexts::ListTooLargeLine(kBeta),
            "line: " + ListTexts::ListTooLargeLine(kGamma),
            "line: " + ListTexts::ListTooLargeLine(kBeta),
            "line: " + ListTexts::ListTooLargeLine(kGamma)}));
    EXPECT_EQ(FileList().entries.size(), 1u);
}

TEST_F(ListTest, APartRecordThatCanNotBeTheEntrysOwnIsDroppedWithALine)
{
    const std::string folder = m_folder.Path().string();
    // An earlier build's whole mark, with its folder; or the part's name alone.
    const struct
    {
        const char *name;
        std::string partName;
        std::string folder;
        bool wholeMark;
    } cases[] = {
        {"a name out of the folder", "../victim.txt", folder, true},
        {"a name in a folder below", "sub/a.zip.part", folder, true},
        {"not a part file", "victim.txt", folder, true},
        {"no folder", "a.zip.part", "", true},
        {"a folder that is not absolute", "a.zip.part", "Desktop", true},
        {"a name alone out of the folder", "../victim.txt", "", false},
        {"a name alone in a folder below", "sub/a.zip.part", "", false},
        {"a name alone of no part file", "victim.txt", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string partLines = "partname " + c.partName + "\n";
        if (c.wholeMark) {
            // An earlier build's form: five numbers and the name, with the folder on a line of its
            // own. That line is left out for the case without a folder.
            partLines = "part 1 8 99 4096 1234 " + c.partName + "\nvalidator \"etag-1\"\n";
            if (!c.folder.empty())
                partLines += "partfolder " + c.folder + "\n";
        }
        WriteFileText(m_folder.File(DownloadListFile::kFileName),
            "Dawnfetch download list 1\nheld 0\nentry\nid 1\naddress " + std::string(kAlpha)
                + "\nstart now\nretries 3\nstate waiting\n" + partLines + "end\n");
        Restart();
        // The job record outlives Restart(), so the marks of the case before are cleared; a
        // leftover would hide whether this one was dropped.
        m_job.m_bWaiting = 0;
        m_job.m_resume.partFile = {};
        m_events.clear();
        m_runner->Restore();
        EXPECT_EQ(EventsOf("line: "),
            Strings {"line: " + SchedulingTexts::PartRecordNotOwnLine(c.partName)});
        EXPECT_EQ(m_job.m_resume.partFile, PartFileMark {});
        EXPECT_EQ(m_runner->List().entries.at(0).resume.partFile, PartFileMark {});
        // The validator goes with the mark. Kept alone, it would describe bytes that are no longer
        // tied to a file.
        EXPECT_EQ(m_runner->List().entries.at(0).resume.validator, "");
        // Ends the job that Restore() put into the form, so the next case does not begin with one
        // accepted.
        m_runner->OnCancelFromForm();
    }
}

namespace {

// Another window program on the same list file: its own job and runner, with its scheduler.
struct OtherProgram
{
    // The settings parameter hides the member of that name here, so the file uses the store shared
    // with the first program, while the runner below is given the member. Sharing it matters, as a
    // save takes its lock from that store.
    OtherProgram(const std::string &listPath, SettingsStore &settings)
        : file(listPath, settings)
    {
        clock.Set(1, 0);
    }

    // Declared first because the host and the workers write into it, as the runner is declared
    // last because it is given all the others. The order also has the runner destroyed before
    // anything it uses.
    std::vector<std::string> events;
    CNimbDoc job;
    RecordingHost host {events};
    FakeWorkerStarter workers {events};
    FakeClock clock;
    MemorySettingsStore settings;
    DownloadListFile file;
    DownloadListRunner runner {
        job, host, host, workers, clock, ListScheduling {settings, host.remoteAccess}, &file};
};

} // namespace

TEST_F(ListTest, TwoProgramsOnOneListKeepEachOthersEntries)
{
    OtherProgram other(m_folder.File(DownloadListFile::kFileName), m_settings);
    // Both read the list while it is empty. From here on each one's own copy falls behind the file
    // whenever the other saves.
    m_runner->Restore();
    other.runner.Restore();

    // Each adds while the other runs one of its own.
    const std::string delta = "http://delta/d.zip";
    m_runner->AddAfterPrevious({kAlpha});
    other.runner.AddAfterPrevious({kBeta});
    m_runner->AddAfterPrevious({kGamma});
    // Beta was never added here. It came in from the file when gamma was saved, and was merged
    // ahead of gamma.
    EXPECT_EQ(EntryAddresses(), (Strings {kAlpha, kBeta, kGamma}));
    other.runner.AddAfterPrevious({delta});
    std::vector<std::string> addresses;
    for (const ListEntry &entry : FileList().entries)
        addresses.push_back(entry.address);
    EXPECT_EQ(addresses, (Strings {kAlpha, kBeta, kGamma, delta}));

    // One removes an entry it does not run; the other's move (below the running alpha) keeps
    // what the first did.
    ASSERT_TRUE(m_runner->Remove(1));
    // The other program still counts four rows, so row 3 is delta, and its move gives alpha, beta,
    // delta, gamma. Merged with the removal of beta, that becomes alpha, delta, gamma.
    ASSERT_TRUE(other.runner.MoveUp(3));
    addresses.clear();
    for (const ListEntry &entry : FileList().entries)
        addresses.push_back(entry.address);
    EXPECT_EQ(addresses, (Strings {kAlpha, delta, kGamma}));
}

TEST_F(ListTest, AnEntryAnotherLiveProgramRunsShowsAsRunningThereAndIsNeverStartedHere)
{
    // The child reports on this pipe that its entry is loaded, and waits on the next one until it
    // is let go. A real process is needed, since a runner is known by its pid.
    int loaded[2];
    int release[2];
    ASSERT_EQ(pipe(loaded), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(loaded[0]);
        // The child must give up its own copy of the writing end. While that stayed open, its read
        // below would never see the end of the pipe.
        close(release[1]);
        // The other program takes alpha into its form and keeps it there.
        OtherProgram other(m_folder.File(DownloadListFile::kFileName), m_settings);
        other.runner.Restore();
        other.runner.AddEntry(Now(kAlpha));
        const char ok = other.runner.List().Loaded() ? 'y' : 'n';
        if (write(loaded[1], &ok, 1) != 1)
            _exit(1);
        char byte;
        // Nothing is ever sent: the read returns when the parent closes its end, or ends for
        // whatever reason, so the child can't outlive the test.
        while (read(release[0], &byte, 1) > 0) { }
        // _exit skips the destructors and exit handlers the child has copied from the parent,
        // among them those of the fixture that the parent still uses.
        _exit(0);
    }
    // Without this a child that died early would leave the read below waiting for good, as the
    // parent itself would hold the pipe open.
    close(loaded[1]);
    close(release[0]);
    char ok = 0;
    ASSERT_EQ(read(loaded[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    m_runner->Restore();
    ASSERT_EQ(m_runner->List().entries.size(), 1u);
    const ListEntry &running = m_runner->List().entries[0];
    EXPECT_EQ(running.state, EntryState::Loaded);
    EXPECT_EQ(running.runner.pid, child);
    EXPECT_FALSE(running.IsLoadedHere());
    EXPECT_EQ(
        ListRowText::State(running, m_job, *m_scheduler, m_clock), "running in another program");
    EXPECT_EQ(m_job.m_bWaiting, 0);
    // Loaded() speaks of entries loaded by this program, so the form counts as free although one
    // entry's state is Loaded.
    EXPECT_FALSE(m_runner->List().Loaded());

    // This program runs its own entries meanwhile, and leaves the other's alone.
    m_runner->AddEntry(Now(kBeta));
    m_runner->OnTick();
    EXPECT_EQ(m_job.m_strAddress, kBeta);
    EXPECT_EQ(EntryStates(), (std::vector<EntryState> {EntryState::Loaded, EntryState::Loaded}));
    EXPECT_EQ(FileList().entries.at(0).runner.pid, child);

    // Once it has ended, the entry is this program's to go on with at its next start.
    close(release[1]);
    // Reaping the child matters: until then its pid still exists, and a check for a live process
    // would still find it.
    waitpid(child, nullptr, 0);
    close(loaded[0]);
    Complete();
    m_runner->OnTick();
    // A new start, now that the child's pid is gone: alpha still names it as its runner in the
    // file, and Restore() takes the entry over.
    Restart();
    m_job.m_bWaiting = 0;
    m_job.m_bRunning = 0;
    m_runner->Restore();
    EXPECT_EQ(m_job.m_strAddress, kAlpha);
    EXPECT_TRUE(m_runner->List().entries.at(0).IsLoadedHere());
}
