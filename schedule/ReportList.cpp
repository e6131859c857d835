#include "schedule/ReportList.h"

ReportList::ReportList(Listener listener)
    : m_listener(std::move(listener))
{ }

void ReportList::AddReportLine(const std::string &line)
{
    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_lines.push_back(line);
    if (m_listener)
        m_listener(line);
}

void ReportList::ClearReport()
{
    const std::lock_guard lock(m_mutex);
    m_lines.clear();
}

void ReportList::Close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
}

std::vector<std::string> ReportList::Lines() const
{
    const std::lock_guard lock(m_mutex);
    return m_lines;
}
