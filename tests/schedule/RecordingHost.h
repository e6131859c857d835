#pragma once

#include "job/ProgressReport.h"
#include "schedule/JobSchedulerHost.h"
#include "tests/support/FakeRemoteAccess.h"

#include <optional>
#include <string>
#include <vector>

// A host, a report and a dial-up service that write everything done to them, in order, into
// one list of events: "line: …", "message: …", "ask: …", "refresh", "start timer",
// "stop timer", "exit N", "enable boxes", "disable boxes", "hang up N", "append failed: …",
// "append cancelled: …". The dial-up service has no entries and no links.
class RecordingHost final : public JobSchedulerHost, public ProgressReport
{
public:
    explicit RecordingHost(std::vector<std::string> &events)
        : m_events(events)
    {
        remoteAccess.onHangUp = [&events](RasConnHandle handle) {
            events.push_back("hang up " + std::to_string(handle));
        };
    }

    void AddReportLine(const std::string &line) override { m_events.push_back("line: " + line); }
    void ClearReport() override { m_events.push_back("clear"); }

    void ShowMessage(const std::string &text) override { m_events.push_back("message: " + text); }
    bool AskYesNo(const std::string &question) override
    {
        m_events.push_back("ask: " + question);
        return m_answerYes;
    }
    void RefreshForm() override { m_events.push_back("refresh"); }
    // Counted, not among the events: most tests have no choice to take.
    void WhenDoneTaken() override { ++m_nWhenDoneTaken; }
    bool StartTimer() override
    {
        m_events.push_back("start timer");
        return m_timerStarts;
    }
    void StopTimer() override { m_events.push_back("stop timer"); }
    void RequestExit(int exitCode) override
    {
        m_events.push_back("exit " + std::to_string(exitCode));
    }
    void EnableJobBoxes(bool enable) override
    {
        m_events.push_back(enable ? "enable boxes" : "disable boxes");
    }
    void AppendURL(ListKind kind, const std::string &address) override
    {
        const char *list = kind == kListFailed ? "failed"
            : kind == kListCancelled           ? "cancelled"
                                               : "new";
        m_events.push_back(std::string("append ") + list + ": " + address);
    }

    // The folder a starting job is given; none leaves the job's.
    std::optional<DownloadFolder> FolderForStartingJob() override { return m_folder; }

    // The dial-up service, whose hang-ups go into the list.
    FakeRemoteAccess remoteAccess;
    int m_nWhenDoneTaken = 0;
    bool m_answerYes = false;
    bool m_timerStarts = true;
    std::optional<DownloadFolder> m_folder;

private:
    std::vector<std::string> &m_events;
};
