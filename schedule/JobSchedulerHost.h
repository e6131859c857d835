#pragma once

#include "addressbook/ListKind.h"
#include "job/CNimbDoc.h"
#include "system/DownloadFolder.h"

#include <optional>

#include <string>

// How a job ended.
enum class JobOutcome {
    Succeeded,
    Failed, // finally, with no retry left or a failure that allows none
    Cancelled,
};

// What the OK and Cancel commands and the one-second tick do outside the job record and the
// report. The window that carries the form is one host, the terminal program another. Every
// call comes on the user-interface thread, from inside OnAcceptJob, OnCancelJob or OnTick.
class JobSchedulerHost
{
public:
    virtual ~JobSchedulerHost() = default;

    // A message box with an OK button, captioned "Dawnfetch"; returns once it is closed.
    virtual void ShowMessage(const std::string &text) = 0;
    // A message box with Yes and No, captioned "Dawnfetch"; true only for Yes.
    virtual bool AskYesNo(const std::string &question) = 0;

    // The form's update: the bytes display recomputed from the job's m_nBytesReceived, and the
    // boxes rewritten from the form's values.
    virtual void RefreshForm() = 0;

    // Starts the one-second timer whose every expiry calls OnTick (restarting it if it already
    // runs); false when the platform refuses.
    virtual bool StartTimer() = 0;
    // Stops it: no OnTick follows until the next StartTimer.
    virtual void StopTimer() = 0;
    // Asks for the end of the program with `exitCode`, once control is back in the event loop.
    virtual void RequestExit(int exitCode) = 0;

    // Enables or disables together the boxes that describe a job: the address, the hour, the
    // minute, AM and PM, " Now" and the retries.
    virtual void EnableJobBoxes(bool enable) = 0;

    // Puts `address` at the end of the saved list `kind` (kListFailed or kListCancelled),
    // dropping its oldest address when it is full.
    virtual void AppendURL(ListKind kind, const std::string &address) = 0;

    // The job just accepted took the form's "when done" choice: the form shows "Do nothing" again,
    // so that the choice never carries over to a later job. Here it does nothing.
    virtual void WhenDoneTaken() { }

    // The folder a job's files go to, asked for as its first attempt starts, so that a changed
    // setting applies to every job not yet started; none keeps the job's folder as it is. Here
    // none.
    virtual std::optional<DownloadFolder> FolderForStartingJob() { return std::nullopt; }

    // The job has ended as `outcome`; `line` is the report line that said so. Comes after the
    // timer has stopped and before the question, if one is asked. Here it does nothing: a host
    // with some other way of telling the user (a desktop notification) tells it.
    virtual void JobEnded(JobOutcome outcome, const std::string &line)
    {
        static_cast<void>(outcome);
        static_cast<void>(line);
    }
};
