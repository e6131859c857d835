#include "settings/windows/CProxyDlg.h"

#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"
#include "res/TextLimit.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

using namespace SettingsKeys;

CProxyDlg::CProxyDlg(SettingsStore &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    m_controls = BuildDialog(kIddProxy, *this);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(
        &m_controls.Control<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    // The limit caps typing; a longer value the store already holds is shown whole.
    for (const int port : {kIdcFtpProxyPort, kIdcHttpProxyPort}) {
        auto &edit = m_controls.Control<QLineEdit>(port);
        edit.setValidator(new TextLimit(edit, kPortLimit));
    }
    connect(&m_controls.Control<QCheckBox>(kIdcUseProxy), &QCheckBox::toggled, this,
        &CProxyDlg::EnableProxyBoxes);
    UpdateData(false);
    EnableProxyBoxes();
}

namespace {

void Wipe(std::string &text)
{
    if (!text.empty())
        ::explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace

CProxyDlg::~CProxyDlg()
{
    for (std::string *secret : {&m_strHttpProxyPassword, &m_strFtpProxyPassword,
             &m_strOpenedLogins[1], &m_strOpenedLogins[3]})
        Wipe(*secret);
}

void CProxyDlg::EnableProxyBoxes()
{
    const bool useProxy = m_controls.Control<QCheckBox>(kIdcUseProxy).isChecked();
    for (const int id : {kIdcHttpProxy, kIdcHttpProxyPort, kIdcFtpProxy, kIdcFtpProxyPort,
             kIdcHttpProxyUser, kIdcHttpProxyPassword, kIdcFtpProxyUser, kIdcFtpProxyPassword})
        m_controls.Enable(id, useProxy);
}

void CProxyDlg::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CProxyDlg::OnInitDialog()
{
    m_bUseProxy = IsSwitchOn(m_settings.ReadString(kSectionProduct, kUseProxy)) ? 1 : 0;
    m_strHttpProxy = m_settings.ReadString(kSectionProduct, kHttpProxyAddress);
    m_strFtpProxy = m_settings.ReadString(kSectionProduct, kFtpProxyAddress);
    m_strHttpProxyPort = m_settings.ReadString(kSectionProduct, kHttpProxyPort);
    m_strFtpProxyPort = m_settings.ReadString(kSectionProduct, kFtpProxyPort);
    m_strHttpProxyUser = m_settings.ReadString(kSectionProduct, kHttpProxyUser);
    m_strHttpProxyPassword = m_settings.ReadProtectedString(kSectionProduct, kHttpProxyPassword);
    m_strFtpProxyUser = m_settings.ReadString(kSectionProduct, kFtpProxyUser);
    m_strFtpProxyPassword = m_settings.ReadProtectedString(kSectionProduct, kFtpProxyPassword);
    m_strOpenedLogins[0] = m_strHttpProxyUser;
    m_strOpenedLogins[1] = m_strHttpProxyPassword;
    m_strOpenedLogins[2] = m_strFtpProxyUser;
    m_strOpenedLogins[3] = m_strFtpProxyPassword;
    UpdateData(false);
    // The focus goes to the first control, the check box, as the dialog shows.
}

void CProxyDlg::UpdateData(bool saveAndValidate)
{
    const std::pair<int, std::string *> texts[] = {
        {kIdcFtpProxy, &m_strFtpProxy},
        {kIdcHttpProxy, &m_strHttpProxy},
        {kIdcFtpProxyPort, &m_strFtpProxyPort},
        {kIdcHttpProxyPort, &m_strHttpProxyPort},
        {kIdcHttpProxyUser, &m_strHttpProxyUser},
        {kIdcHttpProxyPassword, &m_strHttpProxyPassword},
        {kIdcFtpProxyUser, &m_strFtpProxyUser},
        {kIdcFtpProxyPassword, &m_strFtpProxyPassword},
    };
    auto &useProxy = m_controls.Control<QCheckBox>(kIdcUseProxy);
    for (const auto &[id, member] : texts) {
        auto &edit = m_controls.Control<QLineEdit>(id);
        if (saveAndValidate)
            *member = edit.text().toStdString();
        else
            edit.setText(QString::fromStdString(*member));
    }
    if (saveAndValidate)
        m_bUseProxy = useProxy.isChecked() ? 1 : 0;
    else
        useProxy.setChecked(m_bUseProxy != 0);
}

void CProxyDlg::accept()
{
    UpdateData(true);
    m_settings.WriteString(kSectionProduct, kHttpProxyAddress, m_strHttpProxy);
    m_settings.WriteString(kSectionProduct, kFtpProxyAddress, m_strFtpProxy);
    m_settings.WriteString(kSectionProduct, kHttpProxyPort, m_strHttpProxyPort);
    m_settings.WriteString(kSectionProduct, kFtpProxyPort, m_strFtpProxyPort);
    m_settings.WriteString(
        kSectionProduct, kUseProxy, std::string(m_bUseProxy == 1 ? kSwitchOn : kSwitchOff));
    if (m_strHttpProxyUser != m_strOpenedLogins[0])
        m_settings.WriteString(kSectionProduct, kHttpProxyUser, m_strHttpProxyUser);
    if (m_strHttpProxyPassword != m_strOpenedLogins[1])
        m_settings.WriteProtectedString(
            kSectionProduct, kHttpProxyPassword, m_strHttpProxyPassword);
    if (m_strFtpProxyUser != m_strOpenedLogins[2])
        m_settings.WriteString(kSectionProduct, kFtpProxyUser, m_strFtpProxyUser);
    if (m_strFtpProxyPassword != m_strOpenedLogins[3])
        m_settings.WriteProtectedString(kSectionProduct, kFtpProxyPassword, m_strFtpProxyPassword);
    QDialog::accept();
}
