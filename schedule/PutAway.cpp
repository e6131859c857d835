#include "schedule/PutAway.h"

#include "job/ProgressReport.h"
#include "schedule/SchedulingTexts.h"
#include "system/LocalClock.h"

using namespace SchedulingTexts;

namespace {

// The seconds left, to the nearest: a tick that comes a little early or late shows the next
// second down all the same, so the countdown shows each second once and ends on its 60th tick.
int SecondsLeft(std::chrono::milliseconds left)
{
    return static_cast<int>((left.count() + 500) / 1000);
}

} // namespace

PutAway::PutAway(
    ProgressReport &report, PowerService *power, PutAwayHost &host, const LocalClock &clock)
    : m_report(report)
    , m_power(power)
    , m_host(host)
    , m_clock(clock)
{ }

void PutAway::Begin(WhenDone action)
{
    if (action == WhenDone::Nothing)
        return;
    m_action = action;
    m_until = m_clock.Steady() + kCountdown;
    m_shownSeconds = -1;
    m_report.AddReportLine(PutAwayComingLine(action, static_cast<int>(kCountdown.count())));
    Show();
}

void PutAway::OnTick()
{
    if (!Counting())
        return;
    if (SecondsLeft(m_until - m_clock.Steady()) <= 0) {
        Act();
        return;
    }
    Show();
}

void PutAway::Cancel()
{
    if (!Counting())
        return;
    const WhenDone action = m_action;
    m_action = WhenDone::Nothing;
    m_host.EndCountdown();
    m_report.AddReportLine(PutAwayCancelledLine(action));
}

void PutAway::Show()
{
    const int seconds = SecondsLeft(m_until - m_clock.Steady());
    if (seconds == m_shownSeconds)
        return;
    m_shownSeconds = seconds;
    m_host.ShowCountdown(m_action, seconds, PutAwayCountdownText(m_action, seconds));
}

void PutAway::Act()
{
    const WhenDone action = m_action;
    m_action = WhenDone::Nothing;
    m_host.EndCountdown();
    const std::optional<bool> may = m_power ? m_power->MayDo(action) : std::nullopt;
    if (!may) {
        m_report.AddReportLine(PutAwayFailedLine(action, kNoPowerService));
        m_host.PutAwayFailed(action);
        return;
    }
    if (!*may) {
        m_report.AddReportLine(PutAwayFailedLine(action, kPowerNotAllowed));
        m_host.PutAwayFailed(action);
        return;
    }
    m_report.AddReportLine(PutAwayNowLine(action));
    if (!m_power->Do(action)) {
        m_report.AddReportLine(PutAwayFailedLine(action, kPowerRefused));
        m_host.PutAwayFailed(action);
    }
}
