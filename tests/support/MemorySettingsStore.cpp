#include "tests/support/MemorySettingsStore.h"

std::string MemorySettingsStore::ReadString(
    const std::string &section, const std::string &key) const
{
    const std::lock_guard lock(m_mutex);
    m_readKeys.push_back(key);
    const auto found = m_values.find({section, key});
    return found == m_values.end() ? std::string() : found->second;
}

bool MemorySettingsStore::WriteString(
    const std::string &section, const std::string &key, const std::string &value)
{
    const std::lock_guard lock(m_mutex);
    if (m_nWritesBeforeRefusal == 0)
        return false;
    if (m_nWritesBeforeRefusal > 0)
        --m_nWritesBeforeRefusal;
    m_values[{section, key}] = value;
    m_writtenKeys.push_back(key);
    ++m_nWrites;
    return true;
}

std::string MemorySettingsStore::ReadProtectedString(
    const std::string &section, const std::string &key) const
{
    std::string value = ReadString(section, key);
    if (value.starts_with(kProtectedMark))
        value.erase(0, kProtectedMark.size());
    return value;
}

bool MemorySettingsStore::WriteProtectedString(
    const std::string &section, const std::string &key, const std::string &value)
{
    return WriteString(section, key, std::string(kProtectedMark) + value);
}

int MemorySettingsStore::Writes() const
{
    const std::lock_guard lock(m_mutex);
    return m_nWrites;
}

std::vector<std::string> MemorySettingsStore::ReadKeys() const
{
    const std::lock_guard lock(m_mutex);
    return m_readKeys;
}

std::vector<std::string> MemorySettingsStore::WrittenKeys() const
{
    const std::lock_guard lock(m_mutex);
    return m_writtenKeys;
}

void MemorySettingsStore::ForgetKeys()
{
    const std::lock_guard lock(m_mutex);
    m_readKeys.clear();
    m_writtenKeys.clear();
}

void MemorySettingsStore::RefuseWritesAfter(int count)
{
    const std::lock_guard lock(m_mutex);
    m_nWritesBeforeRefusal = count;
}
