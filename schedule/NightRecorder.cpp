/*
 * Times each job by the steady clock, collects the ended downloads in m_night and, when the night
 * ends, turns them into file text and either a notification or a held summary. JobStarted, when it
 * comes at all, comes before its job's JobEnded; NightEnded then empties the collection for the
 * next night. What was held is settled by PowerOffCalledOff or, in the next run, by
 * ShowHeldSummary.
 */
#include "schedule/NightRecorder.h"

#include "job/ProgressReport.h"
#include "schedule/NightLog.h"
#include "system/LocalClock.h"

#include <algorithm>
#include <utility>

NightRecorder::NightRecorder(
    NightSummaryHost &host, ProgressReport &report, const LocalClock &clock, NightLog *log)
    : m_host(host)
    , m_report(report)
    , m_clock(clock)
    , m_log(log)
{ }

std::string NightRecorder::NotWrittenLine(const std::string &path)
{
    return "The night's summary could not be written to " + path;
}

void NightRecorder::JobStarted()
{
    if (!m_jobStarted)
        m_jobStarted = m_clock.Steady();
}

void NightRecorder::JobEnded(NightDownload download)
{
    if (m_jobStarted) {
        const auto taken = m_clock.Steady() - *m_jobStarted;
        download.seconds = std::chrono::duration_cast<std::chrono::seconds>(taken).count();
    } else {
        download.seconds = -1;
    }
    // Cleared so that a next job canceled before it starts gets -1 and not a time counted from
    // this job's start.
    m_jobStarted.reset();
    m_night.Add(std::move(download));
}

void NightRecorder::NightEnded(bool powerOffFollows, const std::string &stopLine)
{
    // Taken out before the early return below, so that the entries of a night that never began
    // don't carry over into the next one.
    NightSummary night = std::exchange(m_night, {});
    // Nothing happened in a night of jobs canceled before they started.
    const bool anyStarted = std::any_of(
        night.Downloads().begin(), night.Downloads().end(), [](const NightDownload &download) {
            return download.outcome != JobOutcome::Cancelled || download.seconds >= 0;
        });
    if (!anyStarted)
        return;
    const auto now = m_clock.Now();
    std::string text = now ? night.FileText(now->hour, now->minute) : std::string();
    if (!stopLine.empty())
        text += stopLine + '\n';
    if (m_log && now && !m_log->Write(now->day, text))
        m_report.AddReportLine(NotWrittenLine(m_log->NightFile(now->day)));
    if (powerOffFollows) {
        if (m_log && now)
            m_log->Hold(now->day, night.Stored());
        // Kept in memory even without a log or a clock reading, so that a power off called off can
        // still show it.
        m_held = std::move(night);
        return;
    }
    if (night.Downloads().size() > 1)
        m_host.ShowNightSummary(night);
}

void NightRecorder::PowerOffCalledOff()
{
    if (!m_held)
        return;
    NightSummary night = std::move(*m_held);
    m_held.reset();
    // The held file goes as well, or the next start would show the same summary again. Its text
    // isn't needed: m_held had the summary.
    if (m_log)
        m_log->TakeHeld();
    if (night.Downloads().size() > 1)
        m_host.ShowNightSummary(night);
}

bool NightRecorder::ShowHeldSummary()
{
    if (!m_log)
        return false;
    const std::optional<std::string> stored = m_log->TakeHeld();
    if (!stored)
        return false;
    // A text that doesn't parse shows nothing, yet the call still returns true, as a held file was
    // taken.
    if (const std::optional<NightSummary> night = NightSummary::FromStored(*stored);
        night && !night->Empty())
        m_host.ShowNightSummary(*night);
    return true;
}
