/*
 * Feeds filled-in forms to JobScheduler::OnAcceptJob and checks the job's fields, the settings
 * keys read and the ordered list of recorded events. Table tests that accept forms build a new
 * CNimbDoc and JobScheduler for each row, because an accepted job stays waiting and would refuse
 * the next form. Host, settings, workers and clock are shared between rows, so events are taken
 * and read keys forgotten where a row compares them. Later tests first bring a job to its end, by
 * OnCancelJob or a failure followed by OnTick, and then accept the next one.
 */
#include "tests/schedule/SchedulerFixture.h"

#include "schedule/JobFormValues.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using Events = std::vector<std::string>;

TEST_F(SchedulerTest, AFormFor12AmSchedulesTheJobForMidnightWithFourAttempts)
{
    m_scheduler.OnAcceptJob(Form());

    // The order counts: the boxes are disabled only once the timer has started. When the timer
    // fails, "disable boxes" never appears, as TimerThatCannotStartEndsTheProgram shows.
    EXPECT_EQ(TakeEvents(), (Events {"start timer", "disable boxes"}));
    EXPECT_EQ(m_job.m_bWaiting, 1);
    EXPECT_EQ(m_job.m_nStartHour, 0);
    EXPECT_EQ(m_job.m_nStartMinute, 0);
    EXPECT_EQ(m_job.m_nAttemptLimit, 4u);
    EXPECT_EQ(m_job.m_bStartNow, 0);
    EXPECT_EQ(m_job.m_nAttempt, 0u);
    EXPECT_EQ(m_job.m_bRunning, 0);
    EXPECT_EQ(m_job.m_strAddress, kAddress);
    EXPECT_EQ(m_job.m_strProtocol, "http");
    EXPECT_EQ(m_job.m_strHost, "alpha");
    EXPECT_EQ(m_job.m_nPort, 80);
    EXPECT_EQ(m_job.m_strPath, "/pub/f.zip");
    EXPECT_EQ(m_job.m_strFileName, "f.zip");
    // Accepting only records the plan. No worker is started and the clock is not read; the first
    // worker appears only after ticks, even for a job that starts now.
    EXPECT_TRUE(m_workers.m_started.empty());
    EXPECT_EQ(m_clock.m_nReads, 0);
}

// PM adds 12 to an hour below 12 and leaves 12 alone; AM, or no button, turns 12 into 0 and leaves
// other hours as typed. A box without a number reads as 0, so an empty hour with PM gives 0 + 12 =
// 12.
TEST_F(SchedulerTest, StartTimeIsTakenOnTheTwentyFourHourClock)
{
    const struct
    {
        const char *name;
        const char *hour;
        const char *minute;
        int amPm;
        std::int32_t startHour;
        std::int32_t startMinute;
    } cases[] = {
        {"12 AM is midnight", "12", "05", kAmPmAm, 0, 5},
        {"12 PM is noon", "12", "0", kAmPmPm, 12, 0},
        {"1 PM is 13", "1", "30", kAmPmPm, 13, 30},
        {"13 AM stays 13", "13", "", kAmPmAm, 13, 0},
        {"no button chosen counts as AM", "12", "7", kAmPmNone, 0, 7},
        {"0 PM is noon", "0", "", kAmPmPm, 12, 0},
        {"an empty hour with PM is noon", "", "0", kAmPmPm, 12, 0},
        {"an empty minute is on the hour", "2", "", kAmPmAm, 2, 0},
        {"an empty hour with AM is midnight", "", "30", kAmPmAm, 0, 30},
        {"11 AM stays 11", "11", "59", kAmPmAm, 11, 59},
        {"blanks and trailing letters are read past", " 9", "4x", kAmPmAm, 9, 4},
        {"the last minute of the day", "23", "59", kAmPmNone, 23, 59},
        {"11 PM is 23", "11", "59", kAmPmPm, 23, 59},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new job for each row: the one before is left waiting, and a second form given to it
        // would be answered with "Already waiting for download".
        CNimbDoc job;
        JobScheduler scheduler(
            job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess, m_clock);
        JobFormValues form = Form();
        form.m_strHourText = c.hour;
        form.m_strMinuteText = c.minute;
        form.m_nAmPm = c.amPm;
        scheduler.OnAcceptJob(form);
        EXPECT_EQ(job.m_nStartHour, c.startHour);
        EXPECT_EQ(job.m_nStartMinute, c.startMinute);
    }
}

// The range is checked after the AM/PM conversion, which is why 13 passes with AM but not with PM,
// where it becomes 25. Hour 24 and minute 60 are the first values past the upper ends, -1 is the
// first below the lower one.
TEST_F(SchedulerTest, StartTimeNoClockShowsIsRefusedBeforeAnythingIsScheduled)
{
    const struct
    {
        const char *name;
        const char *hour;
        const char *minute;
        int amPm;
    } cases[] = {
        {"13 PM would be 25", "13", "00", kAmPmPm},
        {"a minute of 75", "2", "75", kAmPmAm},
        {"a minute of 60", "2", "60", kAmPmNone},
        {"hour 24", "24", "0", kAmPmAm},
        {"a negative hour", "-1", "0", kAmPmAm},
        {"a negative minute", "1", "-5", kAmPmAm},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CNimbDoc job;
        JobScheduler scheduler(
            job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess, m_clock);
        // Values that neither the form nor a fresh job would give, so that a field written before
        // the refusal shows up as a change.
        job.m_strAddress = "http://old/o.zip";
        job.m_nStartHour = 7;
        job.m_nStartMinute = 8;
        // Forgets what was read for earlier rows, so that ReadKeys lists only what this
        // OnAcceptJob asks for.
        m_settings.ForgetKeys();
        JobFormValues form = Form("http://beta/new.zip");
        form.m_strHourText = c.hour;
        form.m_strMinuteText = c.minute;
        form.m_nAmPm = c.amPm;

        scheduler.OnAcceptJob(form);

        EXPECT_EQ(TakeEvents(),
            Events {"message: There is no such start time. Please enter an hour from 0 to 23 (at "
                    "most 12 with PM) and a minute from 0 to 59."});
        EXPECT_EQ(job.m_bWaiting, 0);
        EXPECT_EQ(job.m_nStartHour, 7);
        EXPECT_EQ(job.m_nStartMinute, 8);
        EXPECT_EQ(job.m_strAddress, "http://old/o.zip");
        // The proxy settings are read while a job is being accepted. No key read means the refusal
        // came before that step.
        EXPECT_TRUE(m_settings.ReadKeys().empty());
    }
    // Mended, the same form is accepted.
    JobFormValues form = Form();
    form.m_strHourText = "1";
    form.m_nAmPm = kAmPmPm;
    m_scheduler.OnAcceptJob(form);
    EXPECT_EQ(TakeEvents(), (Events {"start timer", "disable boxes"}));
    EXPECT_EQ(m_job.m_nStartHour, 13);
}

// Two empty boxes count as no time at all, whatever button is chosen. One filled box is enough to
// make a time: an empty hour with PM and minute "0" is noon, while the same hour with an empty
// minute is refused here.
TEST_F(SchedulerTest, NoStartTimeAndNoNowIsRefusedBeforeAnythingIsScheduled)
{
    for (const int amPm : {kAmPmAm, kAmPmPm, kAmPmNone}) {
        SCOPED_TRACE(amPm);
        CNimbDoc job;
        JobScheduler scheduler(
            job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess, m_clock);
        m_settings.ForgetKeys();
        JobFormValues form = Form("http://beta/new.zip");
        form.m_strHourText.clear();
        form.m_strMinuteText.clear();
        form.m_nAmPm = amPm;

        scheduler.OnAcceptJob(form);

        EXPECT_EQ(TakeEvents(), Events {"message: Please tick \"Now\" or enter a start time."});
        EXPECT_EQ(job.m_bWaiting, 0);
        // A refused time leaves the job's address alone. An address that the parser refuses is
        // different: it has already been stored by then.
        EXPECT_TRUE(job.m_strAddress.empty());
        EXPECT_TRUE(m_settings.ReadKeys().empty());
    }
    // " Now" needs no time.
    JobFormValues form = Form();
    form.m_strHourText.clear();
    form.m_strMinuteText.clear();
    form.m_bNow = true;
    m_scheduler.OnAcceptJob(form);
    EXPECT_EQ(TakeEvents(), (Events {"start timer", "disable boxes"}));
    EXPECT_EQ(m_job.m_bStartNow, 1);
}

// Digits at the front are read and the rest is dropped, so "12ab" gives 12 retries and 13
// attempts. Text without a number gives 0 retries and therefore one attempt.
TEST_F(SchedulerTest, AttemptLimitIsTheRetriesPlusOneAndNeverBelowOne)
{
    const struct
    {
        const char *retries;
        // The limit is unsigned, so a negative entry must be caught before the one is added: -1
        // would give 0 attempts, and -2 would wrap round to 4294967295.
        std::uint32_t limit;
    } cases[] = {
        {"3", 4},
        {"0", 1},
        {"", 1},
        {"abc", 1},
        {"12ab", 13},
        {"9999", 10000},
        // A negative entry counts as no retry at all.
        {"-1", 1},
        {"-2", 1},
        {"-999", 1},
    };
    for (const auto &[retries, limit] : cases) {
        CNimbDoc job;
        JobScheduler scheduler(
            job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess, m_clock);
        JobFormValues form = Form();
        form.m_strRetriesText = retries;
        scheduler.OnAcceptJob(form);
        EXPECT_EQ(job.m_nAttemptLimit, limit) << '"' << retries << '"';
    }
}

// Ticking "Now" does not skip the conversion: 5:20 PM is still stored as 17:20 beside the flag.
// Code that reads the start time therefore has to look at m_bStartNow first.
TEST_F(SchedulerTest, NowIsStoredAndTheTypedTimeStillConverted)
{
    JobFormValues form = Form();
    form.m_bNow = true;
    form.m_strHourText = "5";
    form.m_strMinuteText = "20";
    form.m_nAmPm = kAmPmPm;
    m_scheduler.OnAcceptJob(form);
    EXPECT_EQ(m_job.m_bStartNow, 1);
    EXPECT_EQ(m_job.m_nStartHour, 17);
    EXPECT_EQ(m_job.m_nStartMinute, 20);
}

// Hour 13 with PM and minute 75 would each be refused without "Now". Only the acceptance is
// checked here, not what the start hour and minute hold afterwards.
TEST_F(SchedulerTest, NowStartsWhateverTimeTheBoxesHold)
{
    // The typed time is not used, so a time no clock shows does not stand in the way.
    JobFormValues form = Form();
    form.m_bNow = true;
    form.m_strHourText = "13";
    form.m_strMinuteText = "75";
    form.m_nAmPm = kAmPmPm;
    m_scheduler.OnAcceptJob(form);
    EXPECT_EQ(TakeEvents(), (Events {"start timer", "disable boxes"}));
    EXPECT_EQ(m_job.m_bStartNow, 1);
}

// The flags alone do not decide whether a job is busy: with both at 0, a worker that is still
// alive also blocks a new one. When both flags are set, the user reads the message for the running
// job.
TEST_F(SchedulerTest, BusyJobRefusesAndIsLeftUntouched)
{
    const struct
    {
        const char *name;
        int running;
        int waiting;
        // Stands for a worker that has not ended yet although its job is neither running nor
        // waiting.
        bool workerAlive;
        const char *message;
    } cases[] = {
        {"attempt under way", 1, 0, false, "Download in progress"},
        {"waiting for the start time", 0, 1, false, "Already waiting for download"},
        {"both flags: the running check comes first", 1, 1, false, "Download in progress"},
        {"the last job's worker still winding down", 0, 0, true, "Download in progress"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CNimbDoc job;
        JobScheduler scheduler(
            job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess, m_clock);
        job.m_bRunning = c.running;
        job.m_bWaiting = c.waiting;
        // An accepted form sets both the cancel mark and the attempt count back to 0. Finding 1
        // and 2 afterwards shows that the refusal came before any resetting.
        job.m_bCancelled = 1;
        job.m_nAttempt = 2;
        job.m_strAddress = "http://old/o.zip";
        job.m_strHost = "old";
        // The workers object is shared by the rows, so this is set in each of them and not just
        // where it is true.
        m_workers.m_bAlive = c.workerAlive;
        m_settings.ForgetKeys();

        scheduler.OnAcceptJob(Form("http://beta/new.zip"));

        EXPECT_EQ(TakeEvents(), Events {std::string("message: ") + c.message});
        EXPECT_EQ(job.m_bRunning, c.running);
        EXPECT_EQ(job.m_bWaiting, c.waiting);
        EXPECT_EQ(job.m_bCancelled, 1);
        EXPECT_EQ(job.m_nAttempt, 2u);
        EXPECT_EQ(job.m_strAddress, "http://old/o.zip");
        EXPECT_EQ(job.m_strHost, "old");
        EXPECT_TRUE(m_settings.ReadKeys().empty());
        // The form's own values are taken even so.
        EXPECT_EQ(scheduler.LastAddress(), "http://beta/new.zip");
    }
}

// The rows can share one scheduler because a refused address does not leave the job waiting. If it
// did, the second row would get "Already waiting for download" in place of the parser's message.
TEST_F(SchedulerTest, RefusedAddressShowsTheParserMessageAndSchedulesNothing)
{
    const struct
    {
        const char *address;
        const char *message;
    } cases[] = {
        {"gopher://alpha/x", "Protocol is not supported."},
        {"", "Protocol is not supported."},
        {"ftp://alpha", "No '/' after hostname"},
        {"http:alpha/x", "Can not find '//' after protocol name in URL."},
    };
    for (const auto &[address, message] : cases) {
        SCOPED_TRACE(address);
        m_scheduler.OnAcceptJob(Form(address));
        EXPECT_EQ(TakeEvents(), Events {std::string("message: ") + message});
        EXPECT_EQ(m_job.m_bWaiting, 0);
        // The address is stored before it is parsed, so the refused text stays in the job, the
        // empty one included.
        EXPECT_EQ(m_job.m_strAddress, address);
    }
    // Not left waiting: the next OK is accepted.
    m_scheduler.OnAcceptJob(Form());
    EXPECT_EQ(TakeEvents(), (Events {"start timer", "disable boxes"}));
}

TEST_F(SchedulerTest, ARefusedChecksumShowsItsMessageAndSchedulesNothing)
{
    JobFormValues form = Form();
    form.m_strChecksumText = "sha256:" + std::string(63, 'a');
    m_scheduler.OnAcceptJob(form);
    EXPECT_EQ(TakeEvents(), Events {"message: Checksum has 63 hex digits; sha256 needs 64."});
    EXPECT_EQ(m_job.m_bWaiting, 0);

    // Blanks around the text are dropped, the algorithm's name is read in any case, and the digits
    // come back in lower case: 128 times F is given back as 128 times f.
    form.m_strChecksumText = " SHA512:" + std::string(128, 'F') + " ";
    form.m_bFindChecksum = true;
    m_scheduler.OnAcceptJob(form);
    EXPECT_EQ(TakeEvents(), (Events {"start timer", "disable boxes"}));
    // This has to stop the test on failure, since the next line dereferences the checksum.
    ASSERT_TRUE(m_job.m_typedChecksum);
    EXPECT_EQ(ChecksumText(*m_job.m_typedChecksum), "sha512:" + std::string(128, 'f'));
    EXPECT_TRUE(m_job.m_bFindChecksum);
}

// The switch is read first, and the other four keys only because it says "YES". Each key gets a
// different value so that swapped HTTP and FTP fields would show. The ports stay text here.
TEST_F(SchedulerTest, ProxySettingsAreCopiedInOrderWhenSwitchedOn)
{
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, const char *>> {
             {"UseProxy", "YES"},
             {"HTTPaddr", "webcache"},
             {"FTPaddr", "ftpcache"},
             {"HTTPport", "8080"},
             {"FTPport", "3128"},
         })
        m_settings.WriteString("Dawnfetch", key, value);
    // Makes the list start with the first key that OnAcceptJob reads, as the comparison below
    // covers both the keys and their order.
    m_settings.ForgetKeys();
    m_scheduler.OnAcceptJob(Form());
    EXPECT_EQ(
        m_settings.ReadKeys(), (Events {"UseProxy", "HTTPaddr", "FTPaddr", "HTTPport", "FTPport"}));
    EXPECT_EQ(m_job.m_bUseProxy, 1);
    EXPECT_EQ(m_job.m_strHttpProxy, "webcache");
    EXPECT_EQ(m_job.m_strFtpProxy, "ftpcache");
    EXPECT_EQ(m_job.m_strHttpProxyPort, "8080");
    EXPECT_EQ(m_job.m_strFtpProxyPort, "3128");
}

// Only the exact text "YES" switches the proxy on; lower case or a trailing blank does not. With
// it off the flag goes from 1 to 0, but addresses and ports of an earlier job stay in place, so
// they mean nothing unless m_bUseProxy is set.
TEST_F(SchedulerTest, ProxySwitchOtherThanYesLeavesTheProxyTextsAsTheyWere)
{
    for (const char *value : {"NO", "yes", "", "YES "}) {
        SCOPED_TRACE(value);
        CNimbDoc job;
        JobScheduler scheduler(
            job, m_host, m_settings, m_host, m_workers, m_host.remoteAccess, m_clock);
        job.m_bUseProxy = 1;
        job.m_strHttpProxy = "kept";
        job.m_strFtpProxyPort = "21";
        m_settings.WriteString("Dawnfetch", "UseProxy", value);
        // A value is there to be copied, so "kept" surviving below shows that it was left alone
        // and not merely missing.
        m_settings.WriteString("Dawnfetch", "HTTPaddr", "new");
        m_settings.ForgetKeys();

        scheduler.OnAcceptJob(Form());

        EXPECT_EQ(m_settings.ReadKeys(), Events {"UseProxy"});
        EXPECT_EQ(job.m_bUseProxy, 0);
        EXPECT_EQ(job.m_strHttpProxy, "kept");
        EXPECT_EQ(job.m_strFtpProxyPort, "21");
    }
}

// Without a timer there are no ticks, and an accepted job would wait for ever. The message comes
// before the exit so that the user learns the reason.
TEST_F(SchedulerTest, TimerThatCannotStartEndsTheProgram)
{
    m_host.m_timerStarts = false;
    m_scheduler.OnAcceptJob(Form());
    EXPECT_EQ(TakeEvents(),
        (Events {"start timer", "message: Could not initialize system timer.", "exit 1"}));
}

TEST_F(SchedulerTest, AcceptClearsWhatTheLastJobsWorkerLeftBehind)
{
    // A cancelled attempt's worker that failed on its way out, after the cancel.
    StartNowJob();
    m_scheduler.OnCancelJob();
    m_scheduler.OnTick();
    // Set by hand after the tick, because that tick has already ended the cancelled job and will
    // not deal with marks that arrive later.
    m_job.m_bAttemptFailed = 1;
    m_job.m_bNoRetry = 1;
    TakeEvents();

    m_scheduler.OnAcceptJob(NowForm());
    EXPECT_EQ(m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(m_job.m_bNoRetry, 0);
    EXPECT_EQ(m_job.m_bCancelled, 0);

    // The new attempt runs on: the late mark did not fail it.
    m_scheduler.OnTick();
    m_scheduler.OnTick();
    EXPECT_EQ(TakeEvents(), (Events {"start timer", "disable boxes", "worker 0", "refresh"}));
}

// This holds for another address only: the new form asks for g.zip. The same address keeps its
// resume data, as the next test shows.
TEST_F(SchedulerTest, ANewJobNeverResumesWhatAnEarlierJobLeft)
{
    StartNowJob();
    m_job.m_resume.partFile.partName = "f.zip.part";
    m_job.m_resume.partFile.size = 1000;
    m_job.m_resume.validator = "\"v1\"";
    m_job.m_resume.wholeFileSize = 4000;
    m_job.m_resume.restIgnored = true;
    m_job.m_strSavedName = "f (2).zip";
    m_scheduler.OnCancelJob();
    m_scheduler.OnTick();
    TakeEvents();

    JobFormValues other = NowForm();
    other.m_strAddressText = "http://alpha/pub/g.zip";
    m_scheduler.OnAcceptJob(other);
    EXPECT_EQ(m_job.m_resume.partFile.partName, "");
    EXPECT_EQ(m_job.m_resume.validator, "");
    // The cleared size is -1 and not 0, which keeps an unknown size apart from that of an empty
    // file.
    EXPECT_EQ(m_job.m_resume.wholeFileSize, -1);
    EXPECT_FALSE(m_job.m_resume.restIgnored);
    EXPECT_EQ(m_job.m_strSavedName, "");
}

// Whether the job was cancelled or failed for good makes no difference: the 1000 bytes of 4000 and
// the validator that belongs to them survive the next accept when the address is the same.
TEST_F(SchedulerTest, TheSameAddressPlannedAgainGoesOnFromItsPartFile)
{
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "after a cancel" : "after a final failure");
        StartNowJob();
        m_job.m_resume.partFile.partName = "f.zip.part";
        m_job.m_resume.partFile.size = 1000;
        m_job.m_resume.validator = "\"v1\"";
        m_job.m_resume.wholeFileSize = 4000;
        if (cancelled) {
            m_scheduler.OnCancelJob();
        } else {
            FailFinally();
        }
        m_scheduler.OnTick();
        TakeEvents();

        m_scheduler.OnAcceptJob(NowForm());
        EXPECT_EQ(m_job.m_resume.partFile.partName, "f.zip.part");
        EXPECT_EQ(m_job.m_resume.partFile.size, 1000u);
        EXPECT_EQ(m_job.m_resume.validator, "\"v1\"");
        EXPECT_EQ(m_job.m_resume.wholeFileSize, 4000);
        // Ends the job just accepted, so that the next round does not start with a busy one. The
        // part file is emptied too, as it would otherwise be carried over.
        m_scheduler.OnCancelJob();
        m_scheduler.OnTick();
        m_job.m_resume.partFile = {};
    }
}

// The tick that ends the job names the part file, but only if there is one and the worker is gone.
// While the worker still holds the file, the tick says nothing and leaves the mark at 0, so the
// line can still be said later.
TEST_F(SchedulerTest, AJobThatDidNotSucceedNamesThePartFileItKept)
{
    const std::string kept = "line: The part that arrived is kept as f.zip.part";
    const struct
    {
        const char *name;
        bool cancelled;
        bool workerAlive; // at the tick that ends the job
        bool partKept;
        bool reported; // by the tick
    } cases[] = {
        {"failed for good", false, false, true, true},
        {"failed with nothing kept", false, false, false, false},
        {"cancelled", true, false, true, true},
        {"cancelled with nothing kept", true, false, false, false},
        {"cancelled while the worker lets go of the file", true, true, true, false},
    };
    for (const auto &[name, cancelled, workerAlive, partKept, reported] : cases) {
        SCOPED_TRACE(name);
        StartNowJob();
        if (partKept)
            m_job.m_resume.partFile.partName = "f.zip.part";
        if (cancelled)
            m_scheduler.OnCancelJob();
        else
            FailFinally();
        m_workers.m_bAlive = workerAlive;
        m_scheduler.OnTick();
        const std::vector<std::string> events = TakeEvents();
        // Counts this one line and does not compare the whole list, since the ways of ending a job
        // bring other events with them.
        EXPECT_EQ(std::count(events.begin(), events.end(), kept), reported ? 1 : 0);
        // Said once, whoever says it first: the worker does not say it again.
        EXPECT_EQ(m_job.m_partFileReported != 0, reported);
        // Both are shared with the next row. A living worker would block its job, and a part name
        // left behind would spoil the rows in which nothing was kept.
        m_workers.m_bAlive = false;
        m_job.m_resume.partFile = {};
    }
}

TEST_F(SchedulerTest, CancelJustAfterAFailedAttemptDoesNotSpoilTheNextJob)
{
    // The worker has left its failure and ended; the cancel comes before the tick sees it.
    StartNowJob();
    FailAttempt();
    m_scheduler.OnCancelJob();
    // The request is a global, not a field of the job, so building or resetting a job does not
    // clear it by itself.
    EXPECT_EQ(g_bCancelRequest, 1);
    m_scheduler.OnTick();

    // Nobody is left to act on the request, so the next job's first worker must not see it.
    m_scheduler.OnAcceptJob(NowForm());
    // Checked after both the tick and the accept, so either may do the clearing. What counts is
    // that it is 0 before a worker of the new job starts.
    EXPECT_EQ(g_bCancelRequest, 0);
}
