#pragma once

#include "schedule/ListNight.h"
#include "schedule/NightConditions.h"
#include "schedule/NightWindow.h"
#include "schedule/NoServices.h"
#include "schedule/RateChoice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CNimbDoc;
class DownloadListRunner;
class LocalClock;
class LocalZone;
class MeteredConnection;
class ProgressReport;
class PutAway;
class SessionIdle;
struct ListEntry;

// Keeps the download list to its night (ListNight) and to the connection: the list's entries
// start once its start time has come (one with a start time of its own keeps it), the download
// that runs at the stop time is put back to waiting at a checkpoint and the wake-up is armed for
// the next start, a metered connection holds every download (a running one is put back, with no
// retry spent) until it is no longer metered or the user allows it, the rate limit follows the
// night and the user's session, and once the last entry has ended the list's "when done" acts.
// User-interface thread only; its tick comes before the list's.
class NightKeeper
{
public:
    // Why a night ends.
    enum class NightEnd {
        Stopped, // the stop time came with a download running
        ListDone, // the last entry of the list has ended
    };

    struct Services
    {
        const LocalZone &zone;
        // Each pointer may be nullptr: no connection looked at, no session, nothing put away,
        // no rate limit kept.
        MeteredConnection *metered = nullptr;
        SessionIdle *idle = nullptr;
        WakeUpAlarm &wakeUp = NoWakeUp();
        PutAway *putAway = nullptr;
        // The limit every receive keeps to, bytes a second.
        std::atomic<std::uint64_t> *rateLimit = nullptr;
    };

    // Every argument outlives the keeper; make it before the list's Restore, and give the list
    // MayLoad and OnListEnded as its hooks.
    NightKeeper(DownloadListRunner &list, CNimbDoc &job, ProgressReport &report,
        const LocalClock &clock, Services services);

    // The rates and the metered setting, as the settings give them.
    void SetRates(NightRates rates, bool allowMetered);
    // The list's night from now on: its settings changed, the list came back from its file, or
    // Start List let it go on.
    void Arm();
    // The list's hook: whether the waiting entry may be loaded.
    bool MayLoad(const ListEntry &entry) const;
    // The one-second tick, before the list's own.
    void OnTick();
    // The list's hook: its last entry has ended.
    void OnListEnded();
    // The list's hook: it has changed. Only notes what the next tick acts on.
    void OnListChanged();

    // Where every night ends, at its stop time or with the list: the list's "when done" acts
    // once the list is done (never at a stop time; not over the countdown of a form's job that
    // ran alone), then `nightEnded` hears of it with the report line that said so (empty for
    // none).
    void EndNight(NightEnd how, const std::string &line);
    std::function<void(NightEnd how, const std::string &line)> nightEnded =
        [](NightEnd, const std::string &) {};

    // What the status bar says of the armed night: "The list starts at 1:00 AM; Suspend when it
    // is done", or the wait for a connection that is not metered; empty for nothing.
    std::string StatusText() const;
    bool MeteredHold() const { return m_bHeld; }

private:
    void StopAtNightEnd(std::int64_t now);
    void ArmWakeUp();
    void DisarmWakeUp();

    DownloadListRunner &m_list;
    CNimbDoc &m_job;
    ProgressReport &m_report;
    const LocalClock &m_clock;
    Services m_services;
    NightRates m_rates;
    bool m_bAllowMetered = false;
    ListNight m_night; // as it was armed
    std::optional<NightWindow> m_window;
    std::optional<NightConditions> m_conditions;
    bool m_bHeld = false;
    bool m_bWakeUpArmed = false;
    bool m_bWasHeld = false; // the list was held since the last tick
};
