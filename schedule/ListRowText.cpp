#include "schedule/ListRowText.h"

#include "job/CNimbDoc.h"
#include "job/DownloadAddress.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobScheduler.h"
#include "system/LocalClock.h"

#include <algorithm>

namespace ListRowText {

namespace {

constexpr const char *kSeparator = "   |   ";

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
    const std::int64_t bytes = job.m_nBytesReceived.load();
    const std::int64_t expected = job.m_nBytesExpected.load();
    if (expected <= 0)
        return "downloading";
    const std::int64_t percent = std::min<std::int64_t>(100,
        static_cast<std::int64_t>(
            static_cast<double>(bytes) * 100.0 / static_cast<double>(expected)));
    return "downloading " + std::to_string(percent) + "%";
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

std::string Row(const ListEntry &entry, const std::string &state)
{
    const AddressParseResult parsed = ParseDownloadAddress(entry.address, kMaxListAddressLength);
    const std::string fileName = !entry.savedName.empty() ? entry.savedName
        : parsed.accepted                                 ? parsed.target.fileName
                                                          : entry.address;
    const std::string host = parsed.accepted ? parsed.target.host : std::string();
    const std::string retries =
        std::to_string(entry.retriesLeft) + (entry.retriesLeft == 1 ? " retry" : " retries");
    return fileName + kSeparator + host + kSeparator + DownloadListRunner::StartText(entry.start)
        + kSeparator + retries + kSeparator + state;
}

} // namespace ListRowText
