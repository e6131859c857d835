#pragma once

#include "settings/SettingsStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class DataProtector;
class LockFile;

// The settings store as a per-user file in the INI form of Qt's QSettings (see IniFile): sections
// are groups, keys are keys, every value is text. Every read looks at the file afresh, so a
// change made by anybody is seen by the next read: the file is read again when its inode, size
// or modification time has changed, and the text read last serves otherwise. A write takes the
// file's own lock
// ("Dawnfetch.conf.lock", as QSettings does), reads the file again under it, changes only its
// one key and puts the new file in place whole, so no other writer's change is lost and no
// reader ever sees half a file.
class FileSettingsStore final : public SettingsStore
{
public:
    // The user's own store, ~/.config/Orrin Software Corporation/Dawnfetch.conf (following
    // XDG_CONFIG_HOME), with the user's own data protection.
    FileSettingsStore();
    // A store in the given file; protected values are protected by `protector`.
    FileSettingsStore(std::string filePath, std::shared_ptr<DataProtector> protector);
    ~FileSettingsStore() override;

    FileSettingsStore(const FileSettingsStore &) = delete;
    FileSettingsStore &operator=(const FileSettingsStore &) = delete;

    const std::string &FilePath() const { return m_strFilePath; }

    // The standard location of the user's store.
    static std::string DefaultFilePath();

    std::string ReadString(const std::string &section, const std::string &key) const override;
    bool WriteString(
        const std::string &section, const std::string &key, const std::string &value) override;
    std::string ReadProtectedString(
        const std::string &section, const std::string &key) const override;
    bool WriteProtectedString(
        const std::string &section, const std::string &key, const std::string &value) override;
    // A lock file beside the settings file, "Dawnfetch.conf.SECTION.lock", which every program
    // using the file honours; waited for up to kLockWaitMs. The file's own lock is waited for as
    // long; a write that can't have it is refused. nullptr when it can't be made (the
    // folder can't be written) or another holder keeps it longer than that.
    std::unique_ptr<SettingsStoreLock> LockSection(const std::string &section) override;

    static constexpr int kLockWaitMs = 5000;

    // Says `line` (a report line) the first time a lock can't be taken because something that is
    // not a regular file stands at its path, once for each path. Either thread may call it.
    void SetLockReport(std::function<void(const std::string &line)> report);
    // The line said for such a lock.
    static std::string LockNotAFileLine(const std::string &lockPath);

private:
    std::unique_ptr<LockFile> TakeLock(const std::string &path);

    std::string m_strFilePath;
    std::shared_ptr<DataProtector> m_pProtector;
    mutable std::mutex m_mutex;
    std::mutex m_lockReportMutex;
    std::function<void(const std::string &line)> m_lockReport;
    std::set<std::string> m_lockPathsSaid;
    // The file as the last read found it: which file, its size and modification time, and its
    // text. Under m_mutex.
    struct ReadStamp
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const ReadStamp &, const ReadStamp &) = default;
    };
    mutable std::optional<ReadStamp> m_lastReadStamp;
    mutable std::string m_lastReadText;
};
