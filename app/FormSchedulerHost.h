#pragma once

#include "JobSchedulerHost.h"

class CDownView;

// The scheduling form as the host of the scheduling core: messages and questions are message
// boxes over the form, the timer is the form's own, and the boxes are the form's.
class FormSchedulerHost final : public JobSchedulerHost
{
public:
    explicit FormSchedulerHost(CDownView &view);

    void ShowMessage(const std::string &text) override;
    bool AskYesNo(const std::string &question) override;
    void RefreshForm() override;
    bool StartTimer() override;
    void StopTimer() override;
    void RequestExit(int exitCode) override;
    void EnableJobBoxes(bool enable) override;
    void AppendURL(ListKind kind, const std::string &address) override;
    void JobEnded(JobOutcome outcome, const std::string &line) override;

private:
    CDownView &m_view;
};
