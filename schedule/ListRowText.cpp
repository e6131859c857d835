#include "schedule/ListRowText.h"

#include "job/CNimbDoc.h"
#include "schedule/JobScheduler.h"
#include "system/LocalClock.h"

namespace ListRowText {

namespace {

std::string Loaded(const CNimbDoc &job, const JobScheduler &scheduler, const LocalClock &clock)
{
    if (!job.m_bRunning)
        return "waiting";
    const auto &start = scheduler.LastAttemptStart();
    if (start && start->delaySeconds > 0) {
        const std::chrono::milliseconds left =
            start->at + std::chrono::seconds(start->delaySeconds) - clock.Steady();
        if (left.count() > 0)
            return "retry in " + std::to_string((left.count() + 999) / 1000) + " s";
    }
    return kDownloading;
}

} // namespace

std::string State(const ListEntry &entry, const CNimbDoc &job, const JobScheduler &scheduler,
    const LocalClock &clock)
{
    switch (entry.state) {
    case EntryState::Waiting:
        return "waiting";
    case EntryState::Loaded:
        if (!entry.IsLoadedHere())
            return "running in another program";
        return Loaded(job, scheduler, clock);
    case EntryState::Done:
        return entry.verifiedBy ? "done, verified" : "done";
    case EntryState::Failed:
        return entry.checksumMismatch ? "failed, checksum mismatch" : "failed";
    case EntryState::Cancelled:
        return "canceled";
    }
    return {};
}

} // namespace ListRowText
