#pragma once

#include "settings/SettingsStore.h"

#include <memory>
#include <mutex>
#include <string>

// The settings store as the program kept it through Qt's QSettings and QLockFile, before it had
// a reader of its own: a test's stand-in for the window of that version (and for QSettings'
// own reading and writing) beside FileSettingsStore on the same file. No protected values.
class QtSettingsStore final : public SettingsStore
{
public:
    explicit QtSettingsStore(std::string filePath);
    ~QtSettingsStore() override;

    QtSettingsStore(const QtSettingsStore &) = delete;
    QtSettingsStore &operator=(const QtSettingsStore &) = delete;

    const std::string &FilePath() const { return m_strFilePath; }

    std::string ReadString(const std::string &section, const std::string &key) const override;
    bool WriteString(
        const std::string &section, const std::string &key, const std::string &value) override;
    std::string ReadProtectedString(
        const std::string &section, const std::string &key) const override;
    bool WriteProtectedString(
        const std::string &section, const std::string &key, const std::string &value) override;
    // A lock file beside the settings file, "Dawnfetch.conf.SECTION.lock", which every program
    // using the file honours; waited for up to kLockWaitMs. nullptr when it can't be made (the
    // folder can't be written) or another holder keeps it longer than that.
    std::unique_ptr<SettingsStoreLock> LockSection(const std::string &section) override;

    static constexpr int kLockWaitMs = 5000;

private:
    std::string m_strFilePath;
    mutable std::mutex m_mutex;
};
