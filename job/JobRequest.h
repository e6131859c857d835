#pragma once

#include "job/ResumeState.h"
#include "job/WhenDone.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct EntrySecrets;

// The time of day a job is planned for, on the 24-hour clock.
struct JobStartTime
{
    std::int32_t hour = 0;
    std::int32_t minute = 0;

    friend bool operator==(const JobStartTime &, const JobStartTime &) = default;
};

// What one job asks for, in one record: the form's boxes, a list entry and the terminal
// program's options each become one, and the scheduler takes it (JobScheduler::OnAcceptJob).
// The address and the checksum stay as they were entered: the scheduler parses them as it
// accepts the job, with the parsers' own refusals.
struct JobRequest
{
    std::string address;
    // At once, or at the next minute the clock shows `time`.
    bool startNow = true;
    // The time the job is planned for: needed unless it starts now; one that starts now may
    // still carry one (a list entry whose time has come, the boxes beside a ticked " Now").
    std::optional<JobStartTime> time;
    // Attempts after the first that fails; the job makes at most retries + 1.
    std::uint32_t retries = 3;
    std::string checksum; // as typed (ParseChecksum), empty for none
    bool findChecksum = false; // a published sums file beside the file is looked for too
    // What the computer does once this job is done.
    WhenDone whenDone = WhenDone::Nothing;
    // What an earlier attempt of the same download left to go on from (a list entry's, kept
    // over a restart). None: the job goes on from what the job record holds only when it is the
    // same address planned again, and starts afresh otherwise.
    std::optional<ResumeState> resume;
    // What its requests carry that is never shown (transfer/auth/EntrySecrets.h), opened from a
    // list entry's seal; none for a job without any.
    std::shared_ptr<const EntrySecrets> secrets;

    // The number of attempts the job may make.
    std::uint32_t AttemptLimit() const { return retries == UINT32_MAX ? retries : retries + 1; }

    friend bool operator==(const JobRequest &, const JobRequest &) = default;
};
