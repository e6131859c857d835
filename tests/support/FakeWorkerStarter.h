#pragma once

#include "schedule/WorkerStarter.h"

#include <string>
#include <vector>

// Starts nothing: it notes each start as the event "worker <delay>" (or "worker refused") and
// keeps the block it was given. The test plays the worker by setting the job's flags itself.
class FakeWorkerStarter final : public WorkerStarter
{
public:
    explicit FakeWorkerStarter(std::vector<std::string> &events)
        : m_events(events)
    { }

    bool StartWorker(const WorkerParam &param) override
    {
        if (!m_bStarts) {
            m_events.push_back("worker refused");
            return false;
        }
        m_started.push_back(param);
        m_events.push_back("worker " + std::to_string(param.nDelaySeconds));
        return true;
    }
    bool IsWorkerAlive() const override { return m_bAlive; }

    bool m_bStarts = true;
    bool m_bAlive = false;
    std::vector<WorkerParam> m_started;

private:
    std::vector<std::string> &m_events;
};
