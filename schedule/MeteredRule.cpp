/*
 * Turns readings of the metered property into a hold that a brief change does not flip; Judge
 * compares each reading with the current hold and times those that disagree.
 */
#include "schedule/MeteredRule.h"

namespace {

// NetworkManager's NMMetered values.
constexpr std::uint32_t kMeteredYes = 1;
constexpr std::uint32_t kMeteredNo = 2;
constexpr std::uint32_t kMeteredGuessYes = 3;
constexpr std::uint32_t kMeteredGuessNo = 4;

} // namespace

MeteredRule::MeteredRule(bool allowed)
    : m_bAllowed(allowed)
{ }

bool MeteredRule::Judge(std::optional<std::uint32_t> metered, std::chrono::milliseconds now)
{
    if (m_bAllowed || !metered)
        return m_bHeld;
    bool holds = false;
    if (*metered == kMeteredYes || *metered == kMeteredGuessYes)
        holds = true;
    else if (*metered != kMeteredNo && *metered != kMeteredGuessNo)
        return m_bHeld;
    if (!m_bAnswered) {
        m_bAnswered = true;
        m_bHeld = holds;
        return m_bHeld;
    }
    if (holds == m_bHeld) {
        m_pending.reset();
        return m_bHeld;
    }
    // An empty m_pending also differs from holds, so the wait starts at the first disagreeing
    // reading: seen at 10 s, it counts from a call at 15 s.
    if (m_pending != holds) {
        m_pending = holds;
        m_pendingSince = now;
    }
    if (now - m_pendingSince >= kDebounce) {
        m_bHeld = holds;
        m_pending.reset();
    }
    return m_bHeld;
}
