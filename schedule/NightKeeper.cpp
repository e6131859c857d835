#include "schedule/NightKeeper.h"

#include "job/CNimbDoc.h"
#include "job/ProgressReport.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/NightTexts.h"
#include "schedule/PutAway.h"
#include "schedule/StartTime.h"
#include "schedule/WakeUpAlarm.h"
#include "system/LocalClock.h"

NightKeeper::NightKeeper(DownloadListRunner &list, CNimbDoc &job, ProgressReport &report,
    const LocalClock &clock, Services services)
    : m_list(list)
    , m_job(job)
    , m_report(report)
    , m_clock(clock)
    , m_services(services)
{
    Arm();
}

void NightKeeper::SetRates(NightRates rates, bool allowMetered)
{
    if (rates.night == m_rates.night && rates.day == m_rates.day && allowMetered == m_bAllowMetered)
        return;
    m_rates = rates;
    m_bAllowMetered = allowMetered;
    m_conditions.reset();
    m_conditions.emplace(
        m_clock, &*m_window, m_services.metered, m_services.idle, m_rates, m_bAllowMetered);
}

void NightKeeper::Arm()
{
    m_night = m_list.List().night;
    const std::int64_t now = m_clock.UtcSeconds().value_or(0);
    // The conditions look at the window: they go first and come back after it.
    m_conditions.reset();
    m_window.reset();
    m_window.emplace(m_services.zone, m_night.start, m_night.stop, now);
    m_conditions.emplace(
        m_clock, &*m_window, m_services.metered, m_services.idle, m_rates, m_bAllowMetered);
    DisarmWakeUp();
    if (m_window->IsOpen(now))
        return;
    // An entry in the form that waits for the list's start goes back to waiting with the rest.
    const auto loaded = m_list.List().Loaded();
    if (loaded && !m_job.m_bRunning
        && m_list.List().entries[*loaded].start.kind != EntryStart::Kind::At)
        m_list.PutBackLoaded();
    if (m_list.List().CountWaiting() != 0)
        ArmWakeUp();
}

bool NightKeeper::MayLoad(const ListEntry &entry) const
{
    if (m_bHeld)
        return false;
    if (entry.start.kind == EntryStart::Kind::At)
        return true;
    const auto now = m_clock.UtcSeconds();
    return !now || m_window->IsOpen(*now);
}

void NightKeeper::OnTick()
{
    // Another program that shares the list's file may have set another night; Start List after
    // Stop List begins the night afresh ("Now" with a stop runs until the next stop).
    const bool held = m_list.List().held;
    if (m_list.List().night != m_night || (m_bWasHeld && !held))
        Arm();
    m_bWasHeld = held;
    const auto now = m_clock.UtcSeconds();
    const NightWindow::Turn turn = m_window->Judge(now);
    const NightConditions::Verdict verdict = m_conditions->OnTick();
    if (m_services.rateLimit)
        *m_services.rateLimit = verdict.rate;
    m_bHeld = verdict.held;
    const DownloadList &list = m_list.List();
    const bool anything = list.Loaded() || list.CountWaiting() != 0;
    if (verdict.heldNow && anything)
        m_report.AddReportLine(NightTexts::kWaitingMetered);
    if (turn == NightWindow::Turn::Closed && now)
        StopAtNightEnd(*now);
    else if (turn == NightWindow::Turn::Opened)
        DisarmWakeUp();
    // A download due to run waits, at a checkpoint when it runs, and spends no retry.
    if (m_bHeld && list.Loaded() && (m_job.m_bRunning || (m_job.m_bWaiting && m_job.m_bStartNow)))
        m_list.PutBackLoaded();
    // Entries added while the night is ahead: the computer wakes for it.
    if (!m_bWakeUpArmed && now && !m_window->IsOpen(*now) && !list.Loaded()
        && list.CountWaiting() != 0)
        ArmWakeUp();
}

void NightKeeper::StopAtNightEnd(std::int64_t now)
{
    const DownloadList &list = m_list.List();
    const auto loaded = list.Loaded();
    std::string line;
    if (loaded && m_job.m_bRunning && m_night.stop) {
        // A retry that waits to start has counted nothing yet: its part file says how far the
        // download came.
        std::int64_t received = m_job.m_nBytesReceived;
        if (received <= 0 && m_job.m_resume.HasPart())
            received = static_cast<std::int64_t>(m_job.m_resume.partFile.size);
        const std::int64_t expected = m_job.m_nBytesExpected >= 0 ? m_job.m_nBytesExpected.load()
                                                                  : m_job.m_resume.wholeFileSize;
        const bool goesOn = m_window->NextStart(now).has_value();
        line = NightTexts::StoppedLine(*m_night.stop, received,
            expected >= 0 ? std::optional(expected) : std::nullopt, m_job.m_strFileName,
            goesOn ? m_night.start : std::nullopt);
        m_report.AddReportLine(line);
        m_list.PutBackLoaded();
    } else if (loaded && list.entries[*loaded].start.kind != EntryStart::Kind::At) {
        m_list.PutBackLoaded();
    }
    if (m_list.List().CountWaiting() == 0)
        return;
    ArmWakeUp();
    EndNight(NightEnd::Stopped, line);
}

void NightKeeper::OnListChanged()
{
    m_bWasHeld = m_bWasHeld || m_list.List().held;
}

void NightKeeper::OnListEnded()
{
    // A list held by Stop List is not done: what waits in it goes on at Start List.
    const DownloadList &list = m_list.List();
    if (list.held || list.CountWaiting() != 0)
        return;
    EndNight(NightEnd::ListDone, {});
}

void NightKeeper::EndNight(NightEnd how, const std::string &line)
{
    if (how == NightEnd::ListDone) {
        DisarmWakeUp();
        // The form's own job, run alone, may have begun its own countdown: that one stands.
        if (m_services.putAway && m_night.whenDone != WhenDone::Nothing
            && !m_services.putAway->Counting())
            m_services.putAway->Begin(m_night.whenDone);
    }
    nightEnded(how, line);
}

std::string NightKeeper::StatusText() const
{
    const DownloadList &list = m_list.List();
    const bool anything = list.Loaded() || list.CountWaiting() != 0;
    if (m_bHeld && anything)
        return NightTexts::kWaitingMetered;
    if (!anything && !(m_services.putAway && m_services.putAway->Counting()))
        return {};
    return NightTexts::ArmedText(m_night.start, m_night.stop, m_night.whenDone);
}

void NightKeeper::ArmWakeUp()
{
    if (!m_night.start)
        return;
    const auto now = m_clock.Now();
    const auto wake =
        now ? StartTime::WakeTime(*now, m_night.start->hour, m_night.start->minute) : std::nullopt;
    if (!wake)
        return;
    m_bWakeUpArmed = m_services.wakeUp.Arm(*wake) != WakeUpAlarm::Way::None;
}

void NightKeeper::DisarmWakeUp()
{
    if (!m_bWakeUpArmed)
        return;
    m_services.wakeUp.Disarm();
    m_bWakeUpArmed = false;
}
