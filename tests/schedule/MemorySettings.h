/*
 * Keeps settings in a map under section, slash and key, and logs the bare key of each read, found
 * or not. The protected calls go through the plain ones, so both kinds share one map and one log.
 */
#pragma once

#include "SettingsStore.h"

#include <map>
#include <string>
#include <vector>

// Settings in memory that note the key of every read, in order.
class MemorySettings final : public SettingsStore
{
public:
    std::string ReadString(const std::string &section, const std::string &key) const override
    {
        m_reads.push_back(key);
        const auto found = m_values.find(section + "/" + key);
        // A setting never written reads the same as one written empty.
        return found == m_values.end() ? std::string() : found->second;
    }
    bool WriteString(
        const std::string &section, const std::string &key, const std::string &value) override
    {
        m_values[section + "/" + key] = value;
        return true;
    }
    std::string ReadProtectedString(
        const std::string &section, const std::string &key) const override
    {
        return ReadString(section, key);
    }
    bool WriteProtectedString(
        const std::string &section, const std::string &key, const std::string &value) override
    {
        return WriteString(section, key, value);
    }

    std::map<std::string, std::string> m_values;
    // Mutable because the reads that add to it are const.
    mutable std::vector<std::string> m_reads;
};
