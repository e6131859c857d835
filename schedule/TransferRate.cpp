/*
 * Divides the growth since the oldest kept count by the time between them.
 */
#include "schedule/TransferRate.h"

std::optional<double> TransferRate::Sample(std::chrono::milliseconds now, std::int64_t bytes)
{
    if (!m_samples.empty() && bytes < m_samples.back().bytes)
        m_samples.clear();
    m_samples.push_back({now, bytes});
    // Drops the oldest only while the next one still spans the whole window.
    while (m_samples.size() > 2 && now - m_samples[1].at >= kWindow)
        m_samples.pop_front();
    const std::chrono::milliseconds span = now - m_samples.front().at;
    if (span < std::chrono::seconds(1))
        return std::nullopt;
    return static_cast<double>(bytes - m_samples.front().bytes) * 1000.0
        / static_cast<double>(span.count());
}
