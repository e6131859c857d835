#pragma once

#include "schedule/JobSchedulerHost.h"

#include <optional>

// What comes after the job in hand, as the download list runs one entry after another: the
// scheduler asks it what a job's end leaves for the next job, and tells it of the job's turns.
// Without a list nothing follows (NoJobSequence). User-interface thread only, each call from
// inside the scheduler's commands.
class JobSequence
{
public:
    virtual ~JobSequence() = default;

    // Whether a link the program dialled stays up when the job ends, for a next job that starts
    // at once on it; the next job's end hangs it up then.
    virtual bool KeepOwnLinkUp() const = 0;
    // Whether another job follows this one at once: the computer is then put away only after
    // the last.
    virtual bool MoreJobsFollow() const = 0;
    // Whether a job's "when done" choice, when more jobs follow it, acts after the last of them
    // (else it is dropped, and whatever the jobs' list chose acts at its end).
    virtual bool CarryWhenDoneToLast() const = 0;
    // The folder the job's files go to, asked for as its first attempt starts; none: the
    // host's (JobSchedulerHost::FolderForStartingJob).
    virtual std::optional<DownloadFolder> FolderForStartingJob() = 0;
    // A retry is about to start: the failed attempt has left its outcome and its part file.
    virtual void RetryStarting() = 0;
    // The job has ended as `outcome`, after the host has heard of it.
    virtual void JobEnded(JobOutcome outcome) = 0;
    // Whether the question of saving a failed or cancelled job's address is asked now; false:
    // the sequence keeps the address, to ask for all of them at its end.
    virtual bool SaveQuestionNow() = 0;
};
