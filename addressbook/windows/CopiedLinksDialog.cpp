/*
 * Shows the clipboard watch switch and the list of link extensions, and stores both on OK. The
 * extensions are tidied through ParseExtensionList on the way into the box but stored as typed, so
 * whoever reads the setting has to parse it.
 */
#include "addressbook/windows/CopiedLinksDialog.h"

#include "addressbook/IncomingAddresses.h"
#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace SettingsKeys;

namespace {

std::string Joined(const std::vector<std::string> &words)
{
    std::string text;
    // The separator goes in front of each word but the first, so the text has no blank at its end.
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace

CopiedLinksDialog::CopiedLinksDialog(SettingsStore &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    m_controls = BuildDialog(kIddCopiedLinks, *this);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(
        &m_controls.Control<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    m_controls.Control<QCheckBox>(kIdcWatchClipboard)
        .setChecked(IsSwitchOn(m_settings.ReadString(kSectionSettings, kWatchClipboard)));
    // A stored ".ZIP, 7z;zip" is shown as "zip 7z".
    m_controls.Control<QLineEdit>(kIdcLinkExtensions)
        .setText(QString::fromStdString(
            Joined(ParseExtensionList(m_settings.ReadString(kSectionSettings, kLinkExtensions)))));
}

void CopiedLinksDialog::accept()
{
    const bool watch = m_controls.Control<QCheckBox>(kIdcWatchClipboard).isChecked();
    // The text must be read before QDialog::accept ends the dialog. An emptied box is stored
    // empty, and the next opening shows the default extensions again.
    m_settings.WriteString(kSectionSettings, kLinkExtensions,
        m_controls.Control<QLineEdit>(kIdcLinkExtensions).text().toStdString());
    m_settings.WriteString(
        kSectionSettings, kWatchClipboard, std::string(watch ? kSwitchOn : kSwitchOff));
    QDialog::accept();
}

bool RunCopiedLinksDialog(SettingsStore &settings, QWidget *owner)
{
    CopiedLinksDialog dialog(settings, owner);
    return dialog.exec() == QDialog::Accepted;
}
