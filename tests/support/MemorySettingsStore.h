#pragma once

#include "SettingsStore.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

// A settings store in memory. A protected value is kept behind a mark, as the real store keeps
// it sealed, so that reading it with ReadString does not give the clear text.
class MemorySettingsStore final : public SettingsStore
{
public:
    static constexpr std::string_view kProtectedMark = "sealed:";

    std::string ReadString(const std::string &section, const std::string &key) const override;
    bool WriteString(
        const std::string &section, const std::string &key, const std::string &value) override;
    std::string ReadProtectedString(
        const std::string &section, const std::string &key) const override;
    bool WriteProtectedString(
        const std::string &section, const std::string &key, const std::string &value) override;

    // How many writes the store has taken.
    int Writes() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_values;
    int m_nWrites = 0;
};
