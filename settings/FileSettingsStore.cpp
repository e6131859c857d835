#include "settings/FileSettingsStore.h"

#include "settings/DataProtector.h"
#include "settings/IniFile.h"
#include "settings/LockFile.h"
#include "settings/SettingsKeys.h"
#include "settings/UserFolders.h"
#include "system/AtomicReplace.h"
#include "system/Files.h"

#include <cstdint>
#include <optional>
#include <sys/stat.h>

namespace {

class SectionLock final : public SettingsStoreLock
{
public:
    explicit SectionLock(std::unique_ptr<LockFile> lock)
        : m_lock(std::move(lock))
    { }

private:
    std::unique_ptr<LockFile> m_lock;
};

// The whole file; an empty text for a file that is not there, nothing for one that can't be read.
std::optional<std::string> ReadFile(const std::string &path)
{
    std::string text;
    if (ReadWholeFile(path, text) == FileRead::Failed)
        return std::nullopt;
    return text;
}

} // namespace

FileSettingsStore::FileSettingsStore()
    : FileSettingsStore(DefaultFilePath(), std::make_shared<DataProtector>())
{ }

FileSettingsStore::FileSettingsStore(std::string filePath, std::shared_ptr<DataProtector> protector)
    : m_strFilePath(std::move(filePath))
    , m_pProtector(std::move(protector))
{ }

FileSettingsStore::~FileSettingsStore() = default;

std::string FileSettingsStore::DefaultFilePath()
{
    const UserFolderRules rules = SystemFolderRules();
    // Where QSettings places it: a relative XDG_CONFIG_HOME counts from the home folder.
    std::string folder = ConfigFolder(rules);
    if (!folder.starts_with('/'))
        folder = HomeFolder(rules) + '/' + folder;
    return folder + '/' + SettingsKeys::kCompanyName + '/' + SettingsKeys::kApplicationName
        + ".conf";
}

std::string FileSettingsStore::ReadString(const std::string &section, const std::string &key) const
{
    const std::lock_guard lock(m_mutex);
    struct stat info
    {
    };
    if (::stat(m_strFilePath.c_str(), &info) != 0) {
        m_lastReadStamp.reset();
        return {}; // not there, or not to be read
    }
    const ReadStamp stamp {static_cast<std::uint64_t>(info.st_dev),
        static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec),
        static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
    if (m_lastReadStamp != stamp) {
        // A file changed between the look and the read is seen as changed by the next look.
        std::optional<std::string> text = ReadFile(m_strFilePath);
        if (!text) {
            m_lastReadStamp.reset();
            return {};
        }
        m_lastReadText = std::move(*text);
        m_lastReadStamp = stamp;
    }
    return IniFile(m_lastReadText).Value(section, key).value_or(std::string());
}

bool FileSettingsStore::WriteString(
    const std::string &section, const std::string &key, const std::string &value)
{
    const std::lock_guard lock(m_mutex);
    if (!MakeFolders(FolderOf(m_strFilePath)))
        return false;
    const std::unique_ptr<LockFile> fileLock = TakeLock(m_strFilePath + ".lock");
    if (!fileLock)
        return false;
    // Read again under the lock: the latest change of every other writer stays.
    const std::optional<std::string> text = ReadFile(m_strFilePath);
    if (!text)
        return false; // never replace a file that could not be read
    IniFile file(*text);
    if (file.Value(section, key) == value)
        return true;
    // A value that can't go in without changing how another key reads is not written.
    if (!file.SetValue(section, key, value))
        return false;
    // A symbolic link in the settings file's place stays, and its target is replaced.
    ReplaceOptions options;
    options.keepLink = true;
    return ReplaceFileAtomically(m_strFilePath, file.Text(), options);
}

std::string FileSettingsStore::ReadProtectedString(
    const std::string &section, const std::string &key) const
{
    return m_pProtector->Unprotect(ReadString(section, key));
}

bool FileSettingsStore::WriteProtectedString(
    const std::string &section, const std::string &key, const std::string &value)
{
    const std::optional<std::string> stored = m_pProtector->Protect(value);
    if (!stored)
        return false;
    return WriteString(section, key, *stored);
}

std::unique_ptr<SettingsStoreLock> FileSettingsStore::LockSection(const std::string &section)
{
    // Not the settings file's own lock ("Dawnfetch.conf.lock"), which every write takes.
    const std::string path = m_strFilePath + '.' + section + ".lock";
    if (!MakeFolders(FolderOf(path)))
        return nullptr;
    std::unique_ptr<LockFile> lock = TakeLock(path);
    if (!lock)
        return nullptr;
    return std::make_unique<SectionLock>(std::move(lock));
}

void FileSettingsStore::SetLockReport(std::function<void(const std::string &line)> report)
{
    const std::lock_guard lock(m_lockReportMutex);
    m_lockReport = std::move(report);
}

std::string FileSettingsStore::LockNotAFileLine(const std::string &lockPath)
{
    return "The lock " + lockPath
        + " is not a regular file and can't be taken; changes that need it are not saved until "
          "it is removed";
}

std::unique_ptr<LockFile> FileSettingsStore::TakeLock(const std::string &path)
{
    bool notAFile = false;
    std::unique_ptr<LockFile> lock =
        LockFile::Acquire(path, std::chrono::milliseconds(kLockWaitMs), &notAFile);
    if (notAFile) {
        const std::lock_guard said(m_lockReportMutex);
        if (m_lockReport && m_lockPathsSaid.insert(path).second)
            m_lockReport(LockNotAFileLine(path));
    }
    return lock;
}
