#include "tests/support/QtSettingsStore.h"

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

QtSettingsStore::QtSettingsStore(std::string filePath)
    : m_strFilePath(std::move(filePath))
{ }

QtSettingsStore::~QtSettingsStore() = default;

std::string QtSettingsStore::ReadString(const std::string &section, const std::string &key) const
{
    const std::lock_guard lock(m_mutex);
    const QSettings settings(ToQt(m_strFilePath), QSettings::IniFormat);
    const QVariant value = settings.value(KeyPath(section, key));
    // A value edited by hand as a,b,c comes back as a list; it is still one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
}

bool QtSettingsStore::WriteString(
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

std::string QtSettingsStore::ReadProtectedString(
    const std::string &section, const std::string &key) const
{
    return ReadString(section, key);
}

bool QtSettingsStore::WriteProtectedString(
    const std::string &section, const std::string &key, const std::string &value)
{
    return WriteString(section, key, value);
}

std::unique_ptr<SettingsStoreLock> QtSettingsStore::LockSection(const std::string &section)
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
