#include "settings/windows/CConnectionDlg.h"

#include "res/DialogBuilder.h"
#include "res/ListSelection.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "res/TextLimit.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <new>
#include <utility>

using namespace SettingsKeys;

namespace {

constexpr const char *kNotEnoughMemory = "Not enough memory";
constexpr const char *kNoEntriesText = "Undefined error getting dial-up entry";
constexpr const char *kNoEntryParamsText = "Undefined error getting dial-up entry parameters";
constexpr const char *kRecommendDirect =
    "An error occured while retrieving your dial-up properties.\r\r\n"
    "We recommend that you click on \"direct connection\" check box.";

QString ToQt(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

CConnectionDlg::CConnectionDlg(SettingsStore &settings, RemoteAccess &remoteAccess,
    MessageBoxes &messages, QWidget *parent, LooksDirect looksDirect)
    : QDialog(parent)
    , m_settings(settings)
    , m_remoteAccess(remoteAccess)
    , m_messages(messages)
    , m_looksDirect(std::move(looksDirect))
{
    m_controls = BuildDialog(kIddConnection, *this);
    m_listEntries = &m_controls.Control<QListWidget>(kIdcEntries);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(
        &m_controls.Control<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
    for (const int id : {kIdcUserName, kIdcPassword}) {
        auto &edit = m_controls.Control<QLineEdit>(id);
        edit.setValidator(new TextLimit(edit, kCredentialLimit));
    }
    m_listEntries->installEventFilter(this);
    connect(m_listEntries, &QListWidget::itemSelectionChanged, this,
        &CConnectionDlg::OnSelChangeEntries);
    connect(&m_controls.Control<QCheckBox>(kIdcDirectConnection), &QCheckBox::toggled, this,
        &CConnectionDlg::EnableDialUpBoxes);
    connect(&m_controls.Control<QCheckBox>(kIdcDirectConnection), &QCheckBox::clicked, this,
        &CConnectionDlg::OnClickedDirectConnection);
    UpdateData(false);
    EnableDialUpBoxes();
}

void CConnectionDlg::EnableDialUpBoxes()
{
    const bool dialUp = !m_controls.Control<QCheckBox>(kIdcDirectConnection).isChecked();
    for (const int id : {kIdcEntries, kIdcUserName, kIdcPassword})
        m_controls.Enable(id, dialUp);
}

CConnectionDlg::~CConnectionDlg() = default;

void CConnectionDlg::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CConnectionDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Only a move of the focus within the dialog is the focus arriving at the list. Focus that
    // comes back with the list's window (after a message box, or from another window) is not:
    // else an error box of the handler would come back for ever. Nor is the notice a dialog
    // sends its focus control as it shows, before that control has the focus: the opening ran
    // the handler already.
    if (watched == m_listEntries && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool moved = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (moved && m_listEntries->hasFocus())
            OnSetFocusEntries();
    }
    return QDialog::eventFilter(watched, event);
}

void CConnectionDlg::OnInitDialog()
{
    int selection = -1;
    bool failed = false;

    m_pEntryBuffer.reset(new (std::nothrow) EntryBuffer);
    if (!m_pEntryBuffer) {
        ShowMessage(QString::fromLatin1(kNotEnoughMemory));
        failed = true;
    } else {
        const std::uint32_t result = EnumerateEntries();
        if (result != kRasSuccess) {
            ShowMessage(ErrorText(result, kNoEntriesText));
            ShowMessage(QString::fromLatin1(kRecommendDirect));
            failed = true;
        }
    }
    if (!failed) {
        for (const std::string &name : m_pEntryBuffer->names)
            m_listEntries->addItem(ToQt(name));
    }

    // The first run: a computer that is online by itself most likely has a direct connection.
    if (m_settings.ReadString(kSectionProduct, kIsDialUp).empty())
        m_nFirstRunDirect = m_looksDirect() ? 1 : 0;
    m_bDirectConnection = StoredDirectConnection();
    // Shown at once: the list's handlers below copy the boxes into the members first.
    m_activeFtp = IsSwitchOn(m_settings.ReadString(kSectionProduct, kUseActiveFtp)) ? 1 : 0;
    m_controls.Control<QCheckBox>(kIdcActiveFtp).setChecked(m_activeFtp != 0);

    if (!failed) {
        const std::string connection = m_settings.ReadString(kSectionProduct, kConnection);
        if (!connection.empty()) {
            const auto &names = m_pEntryBuffer->names;
            for (std::size_t index = 0; index < names.size(); ++index) {
                if (names[index] == connection) {
                    selection = static_cast<int>(index);
                    break;
                }
            }
        }
    }
    SelectRow(*m_listEntries, selection);

    // The focus is placed here, so the dialog does not move it; its handler fills the boxes.
    m_listEntries->setFocus(Qt::OtherFocusReason);
    OnSetFocusEntries();
}

std::uint32_t CConnectionDlg::EnumerateEntries()
{
    EntryBuffer &buffer = *m_pEntryBuffer;
    buffer.bufferBytes = kEntryRecordSize;
    std::uint32_t count = 0;
    std::uint32_t result = m_remoteAccess.EnumEntries(buffer.names, buffer.bufferBytes, count);
    // Too small: one growth to the room the service asked for (its names are kept by the buffer
    // itself, so the growth cannot fail), and no third attempt.
    if (result == kRasErrorBufferTooSmall)
        result = m_remoteAccess.EnumEntries(buffer.names, buffer.bufferBytes, count);
    if (result != kRasSuccess)
        buffer.names.clear();
    return result;
}

QString CConnectionDlg::ErrorText(std::uint32_t code, const char *fallback)
{
    std::string text;
    if (m_remoteAccess.GetErrorString(code, text) != kRasSuccess)
        return QString::fromLatin1(fallback);
    return ToQt(text);
}

int CConnectionDlg::StoredDirectConnection() const
{
    const std::string isDialUp = m_settings.ReadString(kSectionProduct, kIsDialUp);
    if (isDialUp.empty())
        return m_nFirstRunDirect;
    return IsSwitchOn(isDialUp) ? 0 : 1;
}

void CConnectionDlg::OnClickedDirectConnection(bool checked)
{
    m_nFirstRunDirect = checked ? 1 : 0;
}

std::string CConnectionDlg::SelectedEntryName() const
{
    const int selected = SelectedRow(*m_listEntries);
    if (selected < 0 || !m_pEntryBuffer
        || static_cast<std::size_t>(selected) >= m_pEntryBuffer->names.size())
        return {};
    return m_pEntryBuffer->names[static_cast<std::size_t>(selected)];
}

void CConnectionDlg::ShowMessage(const QString &text)
{
    // Before the dialog shows, its boxes go over the dialog's own owner.
    m_messages.Show(isVisible() ? this : parentWidget(), text, MessageButtons::Ok);
}

void CConnectionDlg::OnSetFocusEntries()
{
    if (m_listEntries->count() > 0 && SelectedRow(*m_listEntries) < 0)
        SelectRow(*m_listEntries, 0);
    OnSelChangeEntries();
}

void CConnectionDlg::OnSelChangeEntries()
{
    UpdateData(true);
    const std::string entry = SelectedEntryName();
    const bool selected = SelectedRow(*m_listEntries) >= 0;
    if (selected) {
        RasDialParams params;
        params.entryName = entry;
        bool passwordSaved = false;
        const std::uint32_t result = m_remoteAccess.GetEntryDialParams(params, passwordSaved);
        if (result != kRasSuccess) {
            ShowMessage(ErrorText(result, kNoEntryParamsText));
            return;
        }
        if (m_settings.ReadString(kSectionProduct, kConnection) == entry) {
            m_strUserName = m_settings.ReadString(kSectionProduct, kUserName);
            m_strPassword = m_settings.ReadProtectedString(kSectionProduct, kPassword);
        } else {
            m_strUserName = params.userName;
            m_strPassword = params.password;
        }
    }
    // The box goes back to the stored state, whatever the user ticked.
    m_bDirectConnection = StoredDirectConnection();
    if (!selected) {
        m_strUserName.clear();
        m_strPassword.clear();
    }
    UpdateData(false);
}

void CConnectionDlg::UpdateData(bool saveAndValidate)
{
    auto &userName = m_controls.Control<QLineEdit>(kIdcUserName);
    auto &password = m_controls.Control<QLineEdit>(kIdcPassword);
    auto &direct = m_controls.Control<QCheckBox>(kIdcDirectConnection);
    auto &activeFtp = m_controls.Control<QCheckBox>(kIdcActiveFtp);
    if (saveAndValidate) {
        m_strUserName = userName.text().toStdString();
        m_strPassword = password.text().toStdString();
        m_bDirectConnection = direct.isChecked() ? 1 : 0;
        m_activeFtp = activeFtp.isChecked() ? 1 : 0;
        return;
    }
    userName.setText(ToQt(m_strUserName));
    password.setText(ToQt(m_strPassword));
    direct.setChecked(m_bDirectConnection != 0);
    activeFtp.setChecked(m_activeFtp != 0);
}

void CConnectionDlg::accept()
{
    UpdateData(true);
    m_settings.WriteString(kSectionProduct, kConnection, SelectedEntryName());
    m_settings.WriteString(kSectionProduct, kUserName, m_strUserName);
    m_settings.WriteProtectedString(kSectionProduct, kPassword, m_strPassword);
    m_settings.WriteString(
        kSectionProduct, kIsDialUp, std::string(m_bDirectConnection == 1 ? kSwitchOff : kSwitchOn));
    m_settings.WriteString(
        kSectionProduct, kUseActiveFtp, std::string(m_activeFtp == 1 ? kSwitchOn : kSwitchOff));
    QDialog::accept();
}
