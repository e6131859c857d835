#pragma once

#include <string>

class SettingsStore;

// Reads and writes keys of one section of the settings store.
class CProfileSection
{
public:
    explicit CProfileSection(SettingsStore &store);
    virtual ~CProfileSection() = default;

    // An absent section or key gives the empty text.
    std::string ReadKey(const std::string &key) const;
    // Returns whether the store accepted the write.
    bool WriteKey(const std::string &key, const std::string &value);

    std::string m_strSection;

private:
    SettingsStore &m_store;
};
