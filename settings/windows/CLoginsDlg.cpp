#include "settings/windows/CLoginsDlg.h"

#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr const char *kNotASite =
    "Type the site as http://, https:// or ftp:// and its host, with its port where it has one";
constexpr const char *kNoUserName = "Type the user name";
constexpr const char *kLineBreak = "The user name or password holds a line break";
constexpr const char *kNoneChosen = "Choose a site in the list first";
constexpr const char *kNotStored = "The logins could not be stored";
constexpr const char *kTooMany = "No more sites can be kept";

bool HoldsLineBreak(const std::string &text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

} // namespace

CLoginsDlg::CLoginsDlg(SettingsStore &settings, QWidget *parent, std::string site)
    : QDialog(parent)
    , m_settings(settings)
    , m_strOpenSite(std::move(site))
{
    m_controls = BuildDialog(kIddLogins, *this);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(
        &m_controls.Control<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_controls.Control<QPushButton>(kIdcLoginSave), &QPushButton::clicked, this,
        [this] { OnSaveSite(); });
    connect(&m_controls.Control<QPushButton>(kIdcLoginRemove), &QPushButton::clicked, this,
        &CLoginsDlg::OnRemove);
    connect(&m_controls.Control<QListWidget>(kIdcLoginSites), &QListWidget::currentRowChanged, this,
        &CLoginsDlg::OnChooseSite);
}

void CLoginsDlg::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CLoginsDlg::OnInitDialog()
{
    m_logins = LoginStore(m_settings).Load();
    int chosen = -1;
    std::optional<SiteText> open;
    if (!m_strOpenSite.empty())
        open = ParseSiteText(m_strOpenSite);
    if (open) {
        const auto found =
            std::find_if(m_logins.begin(), m_logins.end(), [&open](const StoredLogin &login) {
                return login.IsFor(open->scheme, open->host, open->port);
            });
        if (found != m_logins.end())
            chosen = static_cast<int>(found - m_logins.begin());
    }
    ShowLogins(chosen);
    if (open && chosen < 0) {
        StoredLogin site;
        site.scheme = open->scheme;
        site.host = open->host;
        site.port = open->port;
        m_controls.Control<QLineEdit>(kIdcLoginSite)
            .setText(QString::fromStdString(site.SiteText()));
    }
    // A site that asked for a login: the user name is what is wanted next.
    if (open)
        m_controls.Control<QLineEdit>(kIdcLoginUser).setFocus();
}

void CLoginsDlg::ShowLogins(int chosen)
{
    auto &list = m_controls.Control<QListWidget>(kIdcLoginSites);
    const QSignalBlocker quiet(list);
    list.clear();
    // Plain items: a host name is never read as markup.
    for (const StoredLogin &login : m_logins)
        list.addItem(QString::fromStdString(login.SiteText()));
    list.setCurrentRow(chosen);
    OnChooseSite(chosen);
}

void CLoginsDlg::OnChooseSite(int row)
{
    const bool known = row >= 0 && row < static_cast<int>(m_logins.size());
    const StoredLogin none;
    const StoredLogin &login = known ? m_logins[static_cast<std::size_t>(row)] : none;
    m_controls.Control<QLineEdit>(kIdcLoginSite)
        .setText(known ? QString::fromStdString(login.SiteText()) : QString());
    m_controls.Control<QLineEdit>(kIdcLoginUser).setText(QString::fromStdString(login.user));
    m_controls.Control<QLineEdit>(kIdcLoginPassword)
        .setText(QString::fromStdString(login.password));
    m_controls.Control<QCheckBox>(kIdcLoginAllowHttp).setChecked(login.allowOverHttp);
    m_controls.Control<QCheckBox>(kIdcLoginAllowFtp).setChecked(login.allowUnencrypted);
    Say("");
}

bool CLoginsDlg::OnSaveSite()
{
    const std::optional<SiteText> site =
        ParseSiteText(m_controls.Control<QLineEdit>(kIdcLoginSite).text().trimmed().toStdString());
    if (!site) {
        Say(kNotASite);
        m_controls.Control<QLineEdit>(kIdcLoginSite).setFocus();
        return false;
    }
    StoredLogin login;
    login.scheme = site->scheme;
    login.host = site->host;
    login.port = site->port;
    login.user = m_controls.Control<QLineEdit>(kIdcLoginUser).text().toStdString();
    login.password = m_controls.Control<QLineEdit>(kIdcLoginPassword).text().toStdString();
    login.allowOverHttp = m_controls.Control<QCheckBox>(kIdcLoginAllowHttp).isChecked();
    login.allowUnencrypted = m_controls.Control<QCheckBox>(kIdcLoginAllowFtp).isChecked();
    if (login.user.empty()) {
        Say(kNoUserName);
        m_controls.Control<QLineEdit>(kIdcLoginUser).setFocus();
        return false;
    }
    if (HoldsLineBreak(login.user) || HoldsLineBreak(login.password)) {
        Say(kLineBreak);
        return false;
    }
    const auto kept =
        std::find_if(m_logins.begin(), m_logins.end(), [&login](const StoredLogin &other) {
            return other.IsFor(login.scheme, login.host, login.port);
        });
    int row = static_cast<int>(kept - m_logins.begin());
    if (kept != m_logins.end()) {
        *kept = std::move(login);
    } else if (m_logins.size() >= static_cast<std::size_t>(LoginStore::kMaxLogins)) {
        Say(kTooMany);
        return false;
    } else {
        m_logins.push_back(std::move(login));
    }
    ShowLogins(row);
    return true;
}

void CLoginsDlg::OnRemove()
{
    const int row = m_controls.Control<QListWidget>(kIdcLoginSites).currentRow();
    if (row < 0 || row >= static_cast<int>(m_logins.size())) {
        Say(kNoneChosen);
        return;
    }
    m_logins.erase(m_logins.begin() + row);
    ShowLogins(-1);
}

void CLoginsDlg::Say(const char *text)
{
    m_controls.Control<QLabel>(kIdcLoginMessage).setText(QString::fromUtf8(text));
}

void CLoginsDlg::accept()
{
    if (!m_controls.Control<QLineEdit>(kIdcLoginSite).text().trimmed().isEmpty() && !OnSaveSite())
        return;
    if (!LoginStore(m_settings).Save(m_logins)) {
        Say(kNotStored);
        return;
    }
    QDialog::accept();
}
