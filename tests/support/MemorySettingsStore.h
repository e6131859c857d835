#pragma once

#include "settings/SettingsStore.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A settings store in memory. A protected value is kept behind a mark, as the real store keeps
// it sealed, so that reading it with ReadString does not give the clear text. It notes the key
// of every read and write, in order, and can be told to refuse writes.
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
    // The keys read and written so far, in order.
    std::vector<std::string> ReadKeys() const;
    std::vector<std::string> WrittenKeys() const;
    void ForgetKeys();
    // Takes `count` more writes, then refuses every one; a negative count takes them all.
    void RefuseWritesAfter(int count);

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, std::string> m_values;
    int m_nWrites = 0;
    int m_nWritesBeforeRefusal = -1;
    mutable std::vector<std::string> m_readKeys;
    std::vector<std::string> m_writtenKeys;
};
