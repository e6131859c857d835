#pragma once

#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QtGlobal>

#include <memory>
#include <string>

// A home folder of the test's own: HOME, XDG_CONFIG_HOME and XDG_STATE_HOME point into it, so
// neither the Desktop folder nor any setting nor the nights' files are the user's. Its settings
// store is a file inside it.
class TestHome
{
public:
    TestHome()
    {
        qputenv("HOME", QByteArray::fromStdString(m_dir.Path().string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(m_dir.File(".config")));
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(m_dir.File(".local/state")));
    }

    std::string Path() const { return m_dir.Path().string(); }
    std::string File(const std::string &name) const { return m_dir.File(name); }
    std::string SettingsFile() const { return m_dir.File("Dawnfetch.conf"); }

    std::unique_ptr<FileSettingsStore> OpenSettings() const
    {
        return std::make_unique<FileSettingsStore>(
            SettingsFile(), std::make_shared<DataProtector>(m_dir.File("settings.key"), Keyring()));
    }

private:
    TempDir m_dir;
};
