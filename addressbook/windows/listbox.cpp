#include "addressbook/windows/listbox.h"

#include "addressbook/CSavedURLStore.h"
#include "addressbook/ClipboardLogin.h"
#include "addressbook/windows/CAddressDlg.h"
#include "addressbook/windows/CMyPropertySheet.h"
#include "addressbook/windows/ClipboardServices.h"
#include "res/DialogBuilder.h"
#include "res/ListSelection.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPushButton>

namespace {

constexpr const char *kFullListFormat = "The Clipboard can store up to %d addresses";

QString ToQt(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

listbox::listbox(int nTemplate, int nCaption, int nMaxURLs, ListKind nListKind,
    CMyPropertySheet &sheet, ClipboardServices &services)
    : m_nMaxURLs(nMaxURLs)
    , m_nListKind(nListKind)
    , m_pSheet(&sheet)
    , m_nTemplate(nTemplate)
    , m_nCaption(nCaption)
    , m_services(services)
{ }

listbox::~listbox()
{
    DestroyWindow();
}

QString listbox::Caption() const
{
    return ToQt(ResourceString(m_nCaption));
}

void listbox::Create(QWidget &frame)
{
    if (m_pWindow)
        return;
    auto *window = new QWidget(&frame);
    m_pWindow = window;
    m_controls = BuildDialog(m_nTemplate, *window);
    m_lbURLs = &m_controls.Control<QListWidget>(kIdcUrlList);
    m_lbURLs->setAccessibleName(Caption());
    m_lbURLs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The page reacts to its buttons, and to a double click on an entry as to Send; the sheet
    // takes the list's Enter (Send) and Escape (Done).
    QObject::connect(m_lbURLs, &QListWidget::itemDoubleClicked, window, [this] { OnSend(); });
    m_lbURLs->installEventFilter(m_pSheet);
    const std::pair<int, void (listbox::*)()> buttons[] = {
        {kIdcAdd, &listbox::OnAdd},
        {kIdcModify, &listbox::OnModify},
        {kIdcDelete, &listbox::OnDelete},
        {kIdcSend, &listbox::OnSend},
        {kIdcAddToList, &listbox::OnAddToList},
        {kIdcDone, &listbox::OnDone},
    };
    for (const auto &[id, handler] : buttons) {
        QObject::connect(&m_controls.Control<QPushButton>(id), &QPushButton::clicked, window,
            [this, handler = handler] { (this->*handler)(); });
    }
    OnInitDialog();
    window->show();
}

void listbox::OnInitDialog()
{
    CSavedURLStore store(m_services.settings);
    {
        // Not halfway through another program's change; without the lock, as it stands.
        const std::unique_ptr<SettingsStoreLock> lock =
            m_services.settings.LockSection(SettingsKeys::kSectionSavedURLs);
        store.LoadList(m_nListKind);
    }
    for (int index = 0; index < m_nMaxURLs; ++index) {
        const std::string url = store.GetURL(index, m_nListKind);
        if (!url.empty())
            m_lbURLs->addItem(ToQt(url));
    }
}

bool listbox::DestroyWindow()
{
    if (!m_pWindow)
        return true;
    const bool stored = OnDestroy();
    delete m_pWindow.data();
    m_lbURLs = nullptr;
    m_controls = DialogControls();
    return stored;
}

bool listbox::OnDestroy()
{
    // The stored list becomes the list box: its entries on keys 0 to n-1, the rest empty.
    CSavedURLStore store(m_services.settings);
    for (int index = 0; index < m_nMaxURLs; ++index) {
        const std::string text =
            index < m_lbURLs->count() ? m_lbURLs->item(index)->text().toStdString() : "";
        store.SetURL(text, index, m_nListKind);
    }
    return SaveListLocked(m_services.settings, store, m_nListKind);
}

bool listbox::AppendURL(const std::string &address)
{
    if (m_lbURLs) {
        if (m_lbURLs->count() >= m_nMaxURLs)
            delete m_lbURLs->takeItem(0);
        m_lbURLs->addItem(ToQt(WithoutUserPart(address)));
    }
    return ::AppendURL(m_services.settings, m_nListKind, address);
}

AddedURLs listbox::AddURLs(const std::vector<std::string> &addresses, QWidget *messageOwner)
{
    AddedURLs result;
    if (m_lbURLs) {
        for (const std::string &address : addresses) {
            if (m_lbURLs->count() >= m_nMaxURLs)
                break;
            m_lbURLs->addItem(ToQt(WithoutUserPart(address)));
            ++result.added;
        }
        result.full = result.added < addresses.size();
    } else {
        result = AddURLsWithRoom(m_services.settings, m_nListKind, addresses);
    }
    ShowAddedMessages(result, messageOwner);
    return result;
}

void listbox::ShowAddedMessages(const AddedURLs &added, QWidget *messageOwner)
{
    if (messageOwner && added.full)
        m_services.messages.Show(
            messageOwner, QString::asprintf(kFullListFormat, m_nMaxURLs), MessageButtons::Ok);
    if (messageOwner && !added.stored)
        m_services.messages.Show(
            messageOwner, QString::fromUtf8(kAddressesNotSaved), MessageButtons::Ok);
}

void listbox::Beep()
{
    m_services.beep();
}

bool listbox::RunEntryDialog()
{
    CAddressDlg dialog(*this);
    return dialog.exec() == QDialog::Accepted;
}

bool listbox::RefuseFullList()
{
    if (m_lbURLs->count() < m_nMaxURLs)
        return false;
    m_services.messages.Show(
        m_pWindow, QString::asprintf(kFullListFormat, m_nMaxURLs), MessageButtons::Ok);
    return true;
}

void listbox::OnAdd()
{
    if (RefuseFullList())
        return;
    m_strURL.clear();
    if (!RunEntryDialog() || m_strURL.empty())
        return;
    // The timer may have filled the list while the dialog was open.
    if (RefuseFullList())
        return;
    // The list keeps the address without its user part; a login there goes to Logins.
    KeepClipboardLogin(m_services.settings, m_strURL);
    m_lbURLs->addItem(ToQt(WithoutUserPart(m_strURL)));
}

int listbox::SingleSelectedRow()
{
    const std::vector<int> rows = SelectedRows(*m_lbURLs);
    if (rows.size() != 1) {
        Beep();
        return -1;
    }
    return rows.front();
}

void listbox::OnModify()
{
    const int selected = SingleSelectedRow();
    if (selected < 0)
        return;
    m_strURL = m_lbURLs->item(selected)->text().toStdString();
    // The entry is followed by its place, not its row: an address the timer appends while the
    // dialog is open may push the oldest entry out of a full list.
    const QPersistentModelIndex entry(m_lbURLs->model()->index(selected, 0));
    if (!RunEntryDialog() || m_strURL.empty() || !entry.isValid())
        return;
    const int row = entry.row();
    KeepClipboardLogin(m_services.settings, m_strURL);
    delete m_lbURLs->takeItem(row);
    m_lbURLs->insertItem(row, ToQt(WithoutUserPart(m_strURL)));
    SelectRow(*m_lbURLs, -1);
}

void listbox::OnDelete()
{
    const std::vector<int> rows = SelectedRows(*m_lbURLs);
    if (rows.empty()) {
        Beep();
        return;
    }
    // As a list box does, deleting the selected entries leaves none selected.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        delete m_lbURLs->takeItem(*row);
    SelectRow(*m_lbURLs, -1);
}

void listbox::OnSend()
{
    const int selected = SingleSelectedRow();
    if (selected < 0)
        return;
    // Into the form's address box, enabled or not; the form takes it at its next OK.
    m_pSheet->ViewControls()
        .Control<QLineEdit>(kIdcAddress)
        .setText(m_lbURLs->item(selected)->text());
    m_pSheet->PostClose();
}

void listbox::OnAddToList()
{
    const std::vector<int> rows = SelectedRows(*m_lbURLs);
    if (rows.empty()) {
        Beep();
        return;
    }
    std::vector<std::string> addresses;
    addresses.reserve(rows.size());
    for (const int row : rows)
        addresses.push_back(m_lbURLs->item(row)->text().toStdString());
    m_services.addToList(addresses);
}

void listbox::OnDone()
{
    m_pSheet->PostClose();
}
