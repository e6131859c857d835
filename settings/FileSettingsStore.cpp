#include "settings/FileSettingsStore.h"

#include "settings/DataProtector.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <thread>

namespace {

QString ToQt(const std::string &text)
{
    return QString::fromStdString(text);
}

QString KeyPath(const std::string &section, const std::string &key)
{
    return ToQt(section) + QLatin1Char('/') + ToQt(key);
}

constexpr std::chrono::milliseconds kLockRetryPause {5};

class FileLock final : public SettingsStoreLock
{
public:
    explicit FileLock(const QString &path)
        : m_lock(path)
    { }

    QLockFile m_lock;
};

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
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(SettingsKeys::kCompanyName),
        QString::fromLatin1(SettingsKeys::kApplicationName));
    return settings.fileName().toStdString();
}

std::string FileSettingsStore::ReadString(const std::string &section, const std::string &key) const
{
    const std::lock_guard lock(m_mutex);
    const QSettings settings(ToQt(m_strFilePath), QSettings::IniFormat);
    const QVariant value = settings.value(KeyPath(section, key));
    // A value edited by hand as a,b,c comes back as a list; it is still one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

bool FileSettingsStore::WriteString(
    const std::string &section, const std::string &key, const std::string &value)
{
    const std::lock_guard lock(m_mutex);
    QSettings settings(ToQt(m_strFilePath), QSettings::IniFormat);
    if (!settings.isWritable())
        return false;
    settings.setValue(KeyPath(section, key), ToQt(value));
    settings.sync();
    return settings.status() == QSettings::NoError;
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
    const QString path =
        ToQt(m_strFilePath) + QLatin1Char('.') + ToQt(section) + QStringLiteral(".lock");
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<FileLock>(path);
    // Looked at again every few milliseconds: a holder keeps it only for one list's writes, and
    // the lock file's own wait would back off to seconds between looks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    while (!lock->m_lock.tryLock(0)) {
        if (lock->m_lock.error() != QLockFile::LockFailedError
            || std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(kLockRetryPause);
    }
    return lock;
}
