/*
 * Gathers the clock, the night window, the session and the connection into one verdict a tick. The
 * first two decide whether it is night, and ChosenRate picks the limit from that and the session.
 * The metered rule keeps its state between ticks and decides the hold.
 */
#include "schedule/NightConditions.h"

#include "schedule/MeteredConnection.h"
#include "schedule/NightWindow.h"
#include "schedule/SessionIdle.h"
#include "system/LocalClock.h"

NightConditions::NightConditions(const LocalClock &clock, const NightWindow *window,
    MeteredConnection *metered, SessionIdle *idle, NightRates rates, bool allowMetered)
    : m_clock(clock)
    , m_window(window)
    , m_metered(metered)
    , m_idle(idle)
    , m_rates(rates)
    , m_bAllowMetered(allowMetered)
    , m_meteredRule(allowMetered)
{ }

NightConditions::Verdict NightConditions::OnTick()
{
    Verdict verdict;
    const std::optional<std::int64_t> now = m_clock.UtcSeconds();
    const bool insideNight = m_window && m_window->HasNight() && now && m_window->IsOpen(*now);
    // The session matters only where the two rates differ.
    const std::optional<bool> idle =
        insideNight && m_rates.night != m_rates.day && m_idle ? m_idle->Idle() : std::nullopt;
    verdict.rate = ChosenRate(m_rates, insideNight, idle);
    // Read before Judge can change it, so heldNow is true only at the tick that goes from free to
    // held.
    const bool wasHeld = m_meteredRule.Held();
    // Allowed, the connection is never asked.
    verdict.held = m_meteredRule.Judge(
        m_metered && !m_bAllowMetered ? m_metered->Metered() : std::nullopt, m_clock.Steady());
    verdict.heldNow = verdict.held && !wasHeld;
    return verdict;
}
