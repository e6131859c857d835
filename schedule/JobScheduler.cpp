#include "schedule/JobScheduler.h"

#include "digest/Checksum.h"
#include "job/AttemptSignals.h"
#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "job/DownloadAddress.h"
#include "job/HangUpOwnLink.h"
#include "job/KeptPartFile.h"
#include "job/ProgressReport.h"
#include "schedule/FormConversion.h"
#include "schedule/JobSchedulerHost.h"
#include "schedule/SchedulingTexts.h"
#include "schedule/StartTime.h"
#include "schedule/WorkerStarter.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "system/LocalClock.h"

#include <algorithm>
#include <utility>

using namespace SchedulingTexts;

JobScheduler::JobScheduler(CNimbDoc &job, ProgressReport &report, SettingsStore &settings,
    JobSchedulerHost &host, WorkerStarter &workers, RemoteAccess &remoteAccess,
    const LocalClock &clock, SchedulerServices services)
    : m_job(job)
    , m_report(report)
    , m_settings(settings)
    , m_host(host)
    , m_workers(workers)
    , m_remoteAccess(remoteAccess)
    , m_clock(clock)
    , m_sleepLock(services.sleepLock)
    , m_wakeUp(services.wakeUp)
    , m_putAway(services.putAway)
    , m_sleepWatch(services.sleepWatch)
    , m_sequence(services.sequence)
{ }

JobScheduler::~JobScheduler()
{
    ReleaseSleepLock();
    DisarmWakeUp();
    ReleaseDelayLock();
}

void JobScheduler::OnAcceptJob(const JobFormValues &form)
{
    m_address = form.m_strAddressText;
    if (RefusedWhileBusy())
        return;
    const JobFormReading reading = ReadJobForm(form);
    if (!reading.request) {
        m_host.ShowMessage(reading.refusal);
        return;
    }
    Accept(*reading.request);
}

void JobScheduler::OnAcceptJob(const JobRequest &request)
{
    m_address = request.address;
    if (RefusedWhileBusy())
        return;
    if (!request.startNow
        && !(request.time && IsClockTime(request.time->hour, request.time->minute))) {
        m_host.ShowMessage(kNoSuchStartTime);
        return;
    }
    Accept(request);
}

bool JobScheduler::RefusedWhileBusy()
{
    if (m_job.m_bRunning) {
        m_host.ShowMessage(kDownloadInProgress);
        return true;
    }
    if (m_job.m_bWaiting) {
        m_host.ShowMessage(kAlreadyWaiting);
        return true;
    }
    // The last job's worker is still winding down: it reads the texts written below.
    if (m_workers.IsWorkerAlive()) {
        m_host.ShowMessage(kDownloadInProgress);
        return true;
    }
    return false;
}

void JobScheduler::Accept(const JobRequest &request)
{
    // The address of the job before, whatever became of it.
    const std::string previousAddress = m_job.m_strAddress;
    m_request = request;
    CopyProxySettings();
    m_job.m_bWaiting = 1;
    const JobStartTime time = request.time.value_or(JobStartTime {});
    m_job.m_nStartHour = time.hour;
    m_job.m_nStartMinute = time.minute;
    m_job.m_nAttemptLimit = request.AttemptLimit();
    m_job.m_nAttempt = 0;
    m_job.m_bCancelled = 0;
    m_job.m_bNoRetry = 0;
    // No worker is alive, so a failure mark or a cancel request still standing belongs to an
    // attempt that is over; left standing, either would end an attempt of the new job.
    m_job.m_bAttemptFailed = 0;
    g_bCancelRequest = 0;
    m_job.m_bStartNow = request.startNow ? 1 : 0;
    m_job.m_strAddress = request.address;

    const AddressParseResult parsed = ParseDownloadAddress(request.address, kMaxListAddressLength);
    if (!parsed.accepted) {
        m_host.ShowMessage(parsed.rejection);
        m_job.m_bWaiting = 0;
        return;
    }
    m_job.m_strProtocol = parsed.target.protocol;
    m_job.m_strHost = parsed.target.host;
    m_job.m_nPort = parsed.target.port;
    m_job.m_ftpHost = parsed.target.ftpHost;
    m_job.m_ftpPort = parsed.target.ftpPort;
    m_job.m_strPath = parsed.target.path;
    m_job.m_strFileName = parsed.target.fileName;
    const ChecksumParseResult checksum = ParseChecksum(request.checksum);
    if (!checksum.accepted) {
        m_host.ShowMessage(checksum.rejection);
        m_job.m_bWaiting = 0;
        return;
    }
    m_job.m_typedChecksum = checksum.checksum;
    m_job.m_bFindChecksum = request.findChecksum;

    if (!StartTimer()) {
        m_host.ShowMessage(kTimerRefused);
        m_host.RequestExit(kTimerRefusedExitCode);
        return;
    }
    m_host.EnableJobBoxes(false);
    // The choice belongs to this job alone; the form goes back to doing nothing.
    m_whenDone = request.whenDone;
    m_host.WhenDoneTaken();

    m_previousWaitTick.reset();
    m_lastAttemptStart.reset();
    // Nothing of this job is counted yet: no count of the last one shows for it, while it waits
    // or before its worker has begun.
    m_job.m_nBytesReceived = 0;
    m_job.m_nBytesExpected = -1;
    m_job.m_nRetryAfterSeconds = -1;
    // A new job starts its file afresh: what an earlier job left is no part of it. The same
    // address planned again (after a cancel or a failure) is the same download, and goes on
    // from the part file its last attempt kept; a request may bring what to go on from itself.
    if (request.resume)
        m_job.m_resume = *request.resume;
    else if (m_job.m_strAddress != previousAddress)
        m_job.m_resume = {};
    m_job.m_partFileReported = 0;
    // The request's own secrets; none of the job before's.
    m_job.m_secrets = request.secrets;
    m_job.m_strSavedName.clear();
    m_job.m_verifiedBy.reset();
    m_job.m_bChecksumMismatch = 0;
    // A job that starts now says at once what it is doing.
    const bool held = HoldSleepLock(m_job.m_bStartNow
            ? DownloadingSleepReason(m_job.m_strFileName)
            : ScheduledSleepReason(m_job.m_strFileName, m_job.m_nStartHour, m_job.m_nStartMinute));
    if (!held && !m_job.m_bStartNow)
        m_report.AddReportLine(NoSleepLockLine(m_job.m_strFileName, m_job.m_strHost));
    if (!m_job.m_bStartNow)
        ArmWakeUp();
}

void JobScheduler::ArmWakeUp()
{
    if (m_wakeUp.ArmsNothing())
        return;
    const auto now = m_clock.Now();
    const auto wake =
        now ? StartTime::WakeTime(*now, m_job.m_nStartHour, m_job.m_nStartMinute) : std::nullopt;
    if (!wake)
        return; // the start is too near to sleep before it
    const WakeUpAlarm::Way way = m_wakeUp.Arm(*wake);
    m_wakeUpArmed = way != WakeUpAlarm::Way::None;
    m_report.AddReportLine(
        WakeUpLine(m_job.m_strFileName, m_job.m_strHost, way, wake->hour, wake->minute));
}

void JobScheduler::DisarmWakeUp()
{
    if (!m_wakeUpArmed)
        return;
    m_wakeUp.Disarm();
    m_wakeUpArmed = false;
}

void JobScheduler::CopyProxySettings()
{
    using namespace SettingsKeys;
    const bool useProxy = IsSwitchOn(m_settings.ReadString(kSectionProduct, kUseProxy));
    m_job.m_bUseProxy = useProxy ? 1 : 0;
    if (!useProxy)
        return;
    m_job.m_strHttpProxy = m_settings.ReadString(kSectionProduct, kHttpProxyAddress);
    m_job.m_strFtpProxy = m_settings.ReadString(kSectionProduct, kFtpProxyAddress);
    m_job.m_strHttpProxyPort = m_settings.ReadString(kSectionProduct, kHttpProxyPort);
    m_job.m_strFtpProxyPort = m_settings.ReadString(kSectionProduct, kFtpProxyPort);
}

void JobScheduler::OnCancelJob()
{
    m_job.m_bAttemptFailed = 0;
    m_job.m_bWaiting = 0;
    m_job.m_nBytesReceived = 0;
    m_job.m_nAttempt = 0;
    RaiseCancel(m_job);
    m_job.m_bRunning = 0;
    ReleaseSleepLock();
    DisarmWakeUp();
    ReleaseDelayLock();
    m_whenDone = WhenDone::Nothing;
    m_report.AddReportLine(kDownloadCanceled);
}

bool JobScheduler::WithdrawWaitingJob()
{
    if (!m_job.m_bWaiting || m_job.m_bRunning || m_job.m_nAttempt != 0)
        return false;
    m_job.m_bWaiting = 0;
    StopTimer();
    m_host.EnableJobBoxes(true);
    ReleaseSleepLock();
    DisarmWakeUp();
    return true;
}

bool JobScheduler::PutBackJob()
{
    if (!m_job.m_bWaiting && !m_job.m_bRunning)
        return false;
    if (m_job.m_bRunning)
        RaiseCancel(m_job);
    m_job.m_bAttemptFailed = 0;
    m_job.m_bWaiting = 0;
    m_job.m_bRunning = 0;
    StopTimer();
    HangUpAtJobEnd();
    m_host.EnableJobBoxes(true);
    ReleaseSleepLock();
    DisarmWakeUp();
    ReleaseDelayLock();
    return true;
}

void JobScheduler::OnTick()
{
    LookAtSleep();
    if (!m_job.m_bRunning) {
        if (m_job.m_bWaiting) {
            if (m_job.m_bStartNow)
                StartFirstAttempt();
            else
                WaitForStartTime();
        } else if (!m_job.m_bCancelled) {
            FinishSucceeded();
        } else {
            FinishCancelled();
        }
        return;
    }
    if (!m_job.m_bAttemptFailed) {
        m_host.RefreshForm();
        return;
    }
    m_job.m_bAttemptFailed = 0;
    const std::int32_t retryAfter = m_job.m_nRetryAfterSeconds.exchange(-1);
    // The connection died with the computer's sleep: the next attempt resumes at once, on the
    // same attempt number.
    if (m_job.m_bSlept.exchange(0) != 0) {
        StartWorker(0);
        return;
    }
    if (m_job.m_nAttempt < m_job.m_nAttemptLimit && !m_job.m_bNoRetry)
        StartRetry(retryAfter < 0 ? kRetryDelaySeconds
                                  : static_cast<std::int16_t>(std::clamp<std::int32_t>(retryAfter,
                                      kShortestRetryAfterSeconds, kLongestRetryAfterSeconds)));
    else
        FinishFailed();
}

void JobScheduler::WaitForStartTime()
{
    const auto now = m_clock.Now();
    const auto previous = std::exchange(m_previousWaitTick, now);
    if (!now)
        return;
    const std::int32_t hour = m_job.m_nStartHour;
    const std::int32_t minute = m_job.m_nStartMinute;
    if (now->hour == hour && now->minute == minute) {
        StartFirstAttempt();
        return;
    }
    if (previous && StartTime::PassedBetween(*previous, *now, hour, minute)) {
        m_report.AddReportLine(MissedStartLine(m_job.m_strFileName, m_job.m_strHost));
        StartFirstAttempt();
    }
}

void JobScheduler::StartFirstAttempt()
{
    std::optional<DownloadFolder> folder = m_sequence.FolderForStartingJob();
    if (!folder)
        folder = m_host.FolderForStartingJob();
    if (folder)
        m_job.SetDownloadFolder(*folder);
    HoldDelayLock();
    HoldSleepLock(DownloadingSleepReason(m_job.m_strFileName));
    ++m_job.m_nAttempt;
    m_job.m_bRunning = 1;
    m_job.m_bWaiting = 0;
    StartWorker(0);
}

void JobScheduler::StartRetry(std::int16_t delaySeconds)
{
    const std::uint32_t attemptsMade = m_job.m_nAttempt;
    m_report.AddReportLine(
        RetryLine(m_job.m_strFileName, m_job.m_strHost, delaySeconds, attemptsMade));
    // A dialled line on which every second attempt fails without a byte is dropped, so that
    // the next attempt dials afresh.
    const bool poorConnection = attemptsMade != 0 && attemptsMade % 2 == 0
        && m_job.m_nBytesReceived == 0 && m_job.m_bDialed;
    if (poorConnection) {
        if (m_job.m_hRasConn != kNoRasConn)
            m_report.AddReportLine(PoorConnectionLine(delaySeconds));
        HangUpOwnLink(m_job, m_remoteAccess);
    }
    ++m_job.m_nAttempt;
    StartWorker(delaySeconds);
}

void JobScheduler::StartWorker(std::int16_t delaySeconds)
{
    m_workerParam.pJob = &m_job;
    m_workerParam.pReport = &m_report;
    m_workerParam.nDelaySeconds = delaySeconds;
    m_workerParam.pSignals = &m_signals;
    m_lastAttemptStart = AttemptStart {m_clock.Steady(), delaySeconds};
    if (delaySeconds != 0)
        m_sequence.RetryStarting();
    if (m_workers.StartWorker(m_workerParam))
        return;
    // No thread, no attempt: it counts as one that failed having written nothing, so the
    // retry policy decides at the next tick.
    m_job.m_nBytesReceived = 0;
    m_report.AddReportLine(WorkerNotStartedLine(m_job.m_strFileName, m_job.m_strHost));
    m_job.m_bAttemptFailed = 1;
}

// The form is refreshed while the attempt count still shows the last attempt, and the timer
// stops before the link is hung up. No part file is kept after a success, and nothing is saved.
void JobScheduler::FinishSucceeded()
{
    // The file as it was written: a file of the job's name that was there already stays.
    const std::string line =
        SuccessLine(m_job.SavedFileName(), m_job.m_strHost, m_job.m_strFolderName);
    m_report.AddReportLine(line);
    m_host.RefreshForm();
    m_job.m_nAttempt = 0;
    StopTimer();
    HangUpAtJobEnd();
    m_host.EnableJobBoxes(true);
    EndJob(JobOutcome::Succeeded, line);
}

// The form is refreshed while the attempt count still shows the last attempt; the kept part file
// is said here only when no worker is under way, and the address may be saved in the cancelled
// list after the job's end.
void JobScheduler::FinishCancelled()
{
    const std::string line = CancelLine(m_job.m_strFileName, m_job.m_strHost);
    m_report.AddReportLine(line);
    // A worker still under way says it itself once it has let go of the file.
    if (!m_workers.IsWorkerAlive())
        ReportKeptPartFile(m_job, m_report);
    m_host.RefreshForm();
    m_job.m_nAttempt = 0;
    HangUpAtJobEnd();
    m_host.EnableJobBoxes(true);
    StopTimer();
    EndJob(JobOutcome::Cancelled, line);
    if (m_sequence.SaveQuestionNow() && m_host.AskYesNo(kSaveCancelledQuestion))
        m_host.AppendURL(kListCancelled, m_address);
}

// A failed attempt leaves m_bRunning to the tick, which clears it here, before the line; the
// form is not refreshed. The attempt kept its part file's mark before it said it failed, so the
// kept part file is said at once; the address may be saved in the failed list after the job's end.
void JobScheduler::FinishFailed()
{
    m_job.m_nAttempt = 0;
    m_job.m_bRunning = 0;
    const std::string line = FinalFailureLine(m_job.m_strFileName, m_job.m_strHost);
    m_report.AddReportLine(line);
    ReportKeptPartFile(m_job, m_report);
    HangUpAtJobEnd();
    m_host.EnableJobBoxes(true);
    StopTimer();
    EndJob(JobOutcome::Failed, line);
    if (m_sequence.SaveQuestionNow() && m_host.AskYesNo(kSaveFailedQuestion))
        m_host.AppendURL(kListFailed, m_address);
}

void JobScheduler::HangUpAtJobEnd()
{
    if (!m_sequence.KeepOwnLinkUp())
        HangUpOwnLink(m_job, m_remoteAccess);
}

void JobScheduler::EndJob(JobOutcome outcome, const std::string &line)
{
    ReleaseSleepLock();
    DisarmWakeUp();
    ReleaseDelayLock();
    // A job's own choice, else one an earlier job of the same run left for the last.
    WhenDone whenDone = std::exchange(m_whenDone, WhenDone::Nothing);
    if (whenDone == WhenDone::Nothing)
        whenDone = m_pendingWhenDone;
    m_pendingWhenDone = WhenDone::Nothing;
    // Asked before the host hears of the end: a list loads its next entry then.
    const bool more = m_sequence.MoreJobsFollow();
    if (more && m_sequence.CarryWhenDoneToLast())
        m_pendingWhenDone = whenDone;
    m_host.JobEnded(outcome, line);
    m_sequence.JobEnded(outcome);
    if (!more && outcome != JobOutcome::Cancelled)
        m_putAway.Begin(whenDone);
}

bool JobScheduler::StartTimer()
{
    m_timerRunning = m_host.StartTimer();
    return m_timerRunning;
}

void JobScheduler::StopTimer()
{
    m_timerRunning = false;
    m_host.StopTimer();
}

bool JobScheduler::HoldSleepLock(const std::string &why)
{
    if (m_sleepLockHeld && m_sleepReason == why)
        return true;
    if (!m_sleepLock.Hold(why))
        return false;
    m_sleepLockHeld = true;
    m_sleepReason = why;
    return true;
}

void JobScheduler::ReleaseSleepLock()
{
    if (!m_sleepLockHeld)
        return;
    m_sleepLock.Release();
    m_sleepLockHeld = false;
    m_sleepReason.clear();
}

void JobScheduler::LookAtSleep()
{
    for (const bool sleeping : m_sleepWatch.TakeSignals()) {
        if (sleeping) {
            if (!m_delayHeld)
                continue;
            if (m_job.m_bRunning) {
                m_signals.writeOut = WriteOut::Asked;
                m_writeOutAsked = m_clock.Steady();
            } else {
                ReleaseDelayLock();
            }
        } else {
            m_signals.writeOut = WriteOut::None;
            m_writeOutAsked.reset();
            if (m_job.m_bRunning) {
                m_signals.woke = true;
                HoldDelayLock();
            }
        }
    }
    // The part file is on the disk, or the attempt did not get to it in time (it was not
    // waiting on the network): either way the computer may sleep now.
    if (m_writeOutAsked
        && (m_signals.writeOut.load() == WriteOut::Done
            || m_clock.Steady() - *m_writeOutAsked >= kWriteOutWait)) {
        m_signals.writeOut = WriteOut::None;
        m_writeOutAsked.reset();
        ReleaseDelayLock();
    }
}

void JobScheduler::HoldDelayLock()
{
    if (m_delayHeld)
        return;
    m_delayHeld = m_sleepWatch.HoldDelay();
}

void JobScheduler::ReleaseDelayLock()
{
    m_signals.writeOut = WriteOut::None;
    m_writeOutAsked.reset();
    if (!m_delayHeld)
        return;
    m_sleepWatch.ReleaseDelay();
    m_delayHeld = false;
}
