#pragma once

#include "schedule/MeteredRule.h"
#include "schedule/RateChoice.h"

#include <cstdint>

class LocalClock;
class MeteredConnection;
class NightWindow;
class SessionIdle;

// What the night asks of the downloads at a tick: the rate limit they keep to (the night's inside
// the night while the user's session is idle, the day's otherwise) and whether a metered
// connection holds them. The services are asked afresh at every tick; one that is missing, or
// does not answer, changes nothing. User-interface thread only.
class NightConditions
{
public:
    // Any of `window` (no night: the day's rate), `metered` and `idle` may be nullptr.
    NightConditions(const LocalClock &clock, const NightWindow *window, MeteredConnection *metered,
        SessionIdle *idle, NightRates rates, bool allowMetered);

    struct Verdict
    {
        std::uint64_t rate = 0; // bytes a second, 0 for no limit
        bool held = false; // the connection is metered: nothing starts
        bool heldNow = false; // it turned so at this tick: say it once
    };
    Verdict OnTick();

private:
    const LocalClock &m_clock;
    const NightWindow *m_window;
    MeteredConnection *m_metered;
    SessionIdle *m_idle;
    NightRates m_rates;
    bool m_bAllowMetered;
    MeteredRule m_meteredRule;
};
