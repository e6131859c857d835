#pragma once

#include "tests/support/MemorySettingsStore.h"

#include <QStringList>

// A settings store in memory that lists every write in order, as "Key=value", a protected one as
// "protected Key=value".
class RecordingSettings final : public SettingsStore
{
public:
    std::string ReadString(const std::string &section, const std::string &key) const override
    {
        return m_store.ReadString(section, key);
    }
    bool WriteString(
        const std::string &section, const std::string &key, const std::string &value) override
    {
        writes << QString::fromStdString(key + "=" + value);
        return m_store.WriteString(section, key, value);
    }
    std::string ReadProtectedString(
        const std::string &section, const std::string &key) const override
    {
        return m_store.ReadProtectedString(section, key);
    }
    bool WriteProtectedString(
        const std::string &section, const std::string &key, const std::string &value) override
    {
        writes << QString::fromStdString("protected " + key + "=" + value);
        return m_store.WriteProtectedString(section, key, value);
    }

    // Sets up a value without noting it as a write.
    void Put(const std::string &key, const std::string &value)
    {
        m_store.WriteString("Dawnfetch", key, value);
    }
    void PutProtected(const std::string &key, const std::string &value)
    {
        m_store.WriteProtectedString("Dawnfetch", key, value);
    }
    std::string Get(const std::string &key) const { return m_store.ReadString("Dawnfetch", key); }

    QStringList writes;

private:
    MemorySettingsStore m_store;
};
