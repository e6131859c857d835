#pragma once

#include "schedule/NightSummary.h"

#include <chrono>
#include <optional>

class LocalClock;
class NightLog;
class ProgressReport;

// How the window shows a night's summary: a notification. Called from inside NightRecorder's
// calls, on the user-interface thread.
class NightSummaryHost
{
public:
    virtual ~NightSummaryHost() = default;
    virtual void ShowNightSummary(const NightSummary &summary) = 0;
};

// Gathers the night's downloads as they end and, when the night ends, writes its file and shows
// its summary. A night is every download that ended since the last night ended. User-interface
// thread only.
//
// The summary is shown when the night held more than one download: a single one has said how it
// ended in its own notification. After a night that ends with the computer powered off, the
// summary is held beside the night's file instead and shown at the next start of the program,
// whatever the night held; a power off called off shows it at once.
class NightRecorder
{
public:
    // Every argument outlives the recorder; `log` may be null (nights are not kept). A night's
    // file that can't be written is said in `report`.
    NightRecorder(
        NightSummaryHost &host, ProgressReport &report, const LocalClock &clock, NightLog *log);

    // The report's line when the night's file could not be written.
    static std::string NotWrittenLine(const std::string &path);

    // The job's first attempt has begun (the time it takes counts from here). A second call for
    // the same job changes nothing.
    void JobStarted();
    // The job has ended; its time taken is filled in here.
    void JobEnded(NightDownload download);

    // The night has ended: the download list's last entry has ended, or the night's stop time
    // has come, when `stopLine` says what was stopped (it ends the night's part of the file).
    // The one way in for both. `powerOffFollows`: the computer is about to be powered off. A night
    // in which no download started (none ended, or only ones canceled while they waited) is no
    // night: nothing is written or shown.
    void NightEnded(bool powerOffFollows, const std::string &stopLine = {});
    // The power off that NightEnded was told of will not happen (called off, or refused): a held
    // summary is shown now.
    void PowerOffCalledOff();
    // At the program's start: the summary a night that ended with a power off held is shown.
    // Whether there was one.
    bool ShowHeldSummary();
    // A summary is held for the next start.
    bool Holding() const { return m_held.has_value(); }

    // The downloads of the night so far.
    const NightSummary &Night() const { return m_night; }

private:
    NightSummaryHost &m_host;
    ProgressReport &m_report;
    const LocalClock &m_clock;
    NightLog *m_log;
    NightSummary m_night;
    std::optional<std::chrono::milliseconds> m_jobStarted;
    std::optional<NightSummary> m_held;
};
