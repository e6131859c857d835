#include "settings/windows/SaveInDialog.h"

#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

int ButtonOf(SaveIn choice)
{
    switch (choice) {
    case SaveIn::DownloadFolder:
        return kIdcSaveInDownloads;
    case SaveIn::PickedFolder:
        return kIdcSaveInPicked;
    case SaveIn::Desktop:
        break;
    }
    return kIdcSaveInDesktop;
}

void ShowPath(QLabel &label, const std::string &path)
{
    const QString text = QString::fromStdString(path);
    label.setText(text);
    label.setToolTip(text);
}

} // namespace

QString SaveInDialog::AskForFolder(QWidget *owner, const QString &start)
{
    return QFileDialog::getExistingDirectory(owner, QStringLiteral("Save Downloads In"), start);
}

SaveInDialog::SaveInDialog(
    SettingsStore &settings, const UserFolderRules &rules, PickFolder pickFolder, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_pickFolder(std::move(pickFolder))
{
    m_controls = BuildDialog(kIddSaveIn, *this);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(
        &m_controls.Control<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_controls.Control<QPushButton>(kIdcSaveInBrowse), &QPushButton::clicked, this,
        &SaveInDialog::OnBrowse);
    ShowPath(m_controls.Control<QLabel>(kIdcSaveInDesktopPath), DesktopFolder(rules));
    ShowPath(m_controls.Control<QLabel>(kIdcSaveInDownloadsPath), DownloadFolderOf(rules));
    const SaveInSetting stored = ReadSaveIn(m_settings);
    m_controls.Control<QLineEdit>(kIdcSaveInFolder)
        .setText(QString::fromStdString(stored.pickedFolder));
    m_controls.Control<QAbstractButton>(ButtonOf(stored.choice)).setChecked(true);
    connect(&m_controls.RadioGroup(kIdcSaveInDesktop), &QButtonGroup::idToggled, this,
        &SaveInDialog::EnableOk);
    EnableOk();
}

SaveInSetting SaveInDialog::Setting() const
{
    const int checked = m_controls.RadioGroup(kIdcSaveInDesktop).checkedId();
    const std::string folder = m_controls.Control<QLineEdit>(kIdcSaveInFolder).text().toStdString();
    if (checked == kIdcSaveInDownloads)
        return {SaveIn::DownloadFolder, {}};
    if (checked == kIdcSaveInPicked)
        return {SaveIn::PickedFolder, folder};
    return {};
}

void SaveInDialog::EnableOk()
{
    const SaveInSetting setting = Setting();
    m_controls.Enable(
        kIdOk, setting.choice != SaveIn::PickedFolder || setting.pickedFolder.starts_with('/'));
}

void SaveInDialog::OnBrowse()
{
    auto &folder = m_controls.Control<QLineEdit>(kIdcSaveInFolder);
    const QString picked = m_pickFolder(this, folder.text());
    if (picked.isEmpty())
        return;
    folder.setText(picked);
    m_controls.Control<QAbstractButton>(kIdcSaveInPicked).setChecked(true);
    EnableOk();
}

void SaveInDialog::accept()
{
    const SaveInSetting setting = Setting();
    if (setting.choice == SaveIn::PickedFolder && !setting.pickedFolder.starts_with('/'))
        return;
    WriteSaveIn(m_settings, setting);
    QDialog::accept();
}

void RunSaveInDialog(SettingsStore &settings, QWidget *owner)
{
    SaveInDialog dialog(settings, SystemFolderRules(), SaveInDialog::AskForFolder, owner);
    dialog.exec();
}
