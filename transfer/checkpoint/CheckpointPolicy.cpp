#include "transfer/checkpoint/CheckpointPolicy.h"

#include <utility>

CheckpointPolicy::CheckpointPolicy(std::function<std::int64_t()> steadyClock)
    : m_steadyClock(std::move(steadyClock))
{ }

void CheckpointPolicy::Begin(std::uint64_t size)
{
    m_lastSize = size;
    m_lastAt = m_steadyClock();
}

bool CheckpointPolicy::Due(std::uint64_t size) const
{
    // A part file that started afresh holds less than the last record claims: that record goes.
    if (size < m_lastSize)
        return true;
    if (size == m_lastSize)
        return false;
    if (!m_recordFile && size - m_lastSize >= kEveryBytes)
        return true;
    const std::int64_t every = m_recordFile ? kRecordFileEveryMilliseconds : kEveryMilliseconds;
    return m_steadyClock() - m_lastAt >= every;
}

void CheckpointPolicy::Taken(std::uint64_t size, bool inRecordFile)
{
    m_lastSize = size;
    m_lastAt = m_steadyClock();
    m_recordFile = inRecordFile;
}
