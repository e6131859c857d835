#pragma once

#include "schedule/DownloadList.h"

#include <string>

class CNimbDoc;
class JobScheduler;
class LocalClock;

// What a row of the download list says. User-interface thread only.
namespace ListRowText {

// The state of the entry whose attempt is under way.
inline constexpr const char *kDownloading = "downloading";

// The entry's state: "waiting", "downloading", "retry in 40 s", "done" ("done, verified"
// when its file matched its checksums), "failed" ("failed, checksum mismatch" when it did not),
// "canceled", "running in another program". The entry in the form is described from the job
// as it stands.
std::string State(const ListEntry &entry, const CNimbDoc &job, const JobScheduler &scheduler,
    const LocalClock &clock);

} // namespace ListRowText
