#include "addressbook/windows/CMyPropertySheet.h"

#include "addressbook/CSavedURLStore.h"
#include "addressbook/ListKind.h"
#include "addressbook/windows/LinkDropTarget.h"
#include "res/DialogBuilder.h"
#include "res/DialogTemplates.h"
#include "res/MessageBoxes.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// m_services is declared ahead of the pages and so is filled before they are given it; moving it
// below them in the class would break this.
CMyPropertySheet::CMyPropertySheet(ClipboardServices services)
    : m_services(std::move(services))
    , m_pageNew(kIddAddressPage, kIdsPageNew, kMaxSavedURLs, kListNew, *this, m_services)
    , m_pageFailed(kIddAddressPage, kIdsPageFailed, kMaxSavedURLs, kListFailed, *this, m_services)
    , m_pageCancelled(
          kIddAddressPage, kIdsPageCancelled, kMaxSavedURLs, kListCancelled, *this, m_services)
{ }

CMyPropertySheet::~CMyPropertySheet()
{
    if (!m_pWindow)
        return;
    // Goes over a copy, because RemovePage erases from m_pages.
    for (listbox *page : std::vector<listbox *>(m_pages))
        RemovePage(*page);
    delete m_pWindow.data();
}

void CMyPropertySheet::AddPage(listbox &page)
{
    if (std::find(m_pages.begin(), m_pages.end(), &page) == m_pages.end())
        m_pages.push_back(&page);
}

bool CMyPropertySheet::RemovePage(listbox &page)
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), &page);
    // A page not in the sheet had nothing to store, so this is no failure; OnClose can therefore
    // name all three pages whether or not they were added.
    if (found == m_pages.end())
        return true;
    // The page's window goes first, while the frame around it still exists.
    const bool stored = page.DestroyWindow();
    if (m_pTabs) {
        // Another tab becoming current here is no showing of its page.
        const QSignalBlocker quiet(m_pTabs);
        const int index = static_cast<int>(found - m_pages.begin());
        QWidget *frame = m_pTabs->widget(index);
        m_pTabs->removeTab(index);
        // removeTab takes the frame out of the tabs without deleting it.
        delete frame;
    }
    m_pages.erase(found);
    return stored;
}

bool CMyPropertySheet::Create(QWidget *pParentWnd, const DialogControls &viewControls)
{
    if (m_pWindow || m_pages.empty())
        return false;
    m_pView = pParentWnd;
    m_pViewControls = &viewControls;

    auto *window = new QWidget(pParentWnd, Qt::Dialog);
    window->setWindowTitle(QString::fromStdString(ResourceString(kIdsClipboardTitle)));
    window->setAccessibleName(QStringLiteral("Clipboard"));
    auto *layout = new QVBoxLayout(window);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_pTabs = new QTabWidget(window);
    layout->addWidget(m_pTabs);
    for (listbox *page : m_pages) {
        const DialogTemplate &dialog = *FindDialogTemplate(page->TemplateId());
        window->setFont(DialogFont(dialog));
        auto *frame = new QWidget;
        frame->setFixedSize(DialogUnitsOf(dialog).Size(dialog.width, dialog.height));
        m_pTabs->addTab(frame, page->Caption());
    }
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CMyPropertySheet::ShowPage);
    window->installEventFilter(this);
    m_pWindow = window;
    m_pDropTarget = new LinkDropTarget(
        *window, [this](const std::vector<std::string> &links) { OnLinksDropped(links); });

    m_pTabs->setCurrentIndex(0);
    ShowPage(0);
    window->adjustSize();
    if (pParentWnd) {
        const QRect over = pParentWnd->window()->geometry();
        window->move(over.center() - window->rect().center());
    }
    window->show();
    if (listbox *first = m_pages.front(); first->m_lbURLs)
        first->m_lbURLs->setFocus();
    return true;
}

void CMyPropertySheet::ShowPage(int index)
{
    if (!m_pTabs || index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    listbox &page = *m_pages[static_cast<std::size_t>(index)];
    // A page already made is kept, so going back to its tab does not create it again.
    if (page.Window())
        return;
    page.Create(*m_pTabs->widget(index));
    if (m_pDropTarget && page.Window())
        m_pDropTarget->Cover(*page.Window());
}

void CMyPropertySheet::OnLinksDropped(const std::vector<std::string> &links)
{
    if (!m_pWindow)
        return;
    // The user sees where they went.
    const auto onNew = std::find(m_pages.begin(), m_pages.end(), &m_pageNew);
    // A change of tab runs ShowPage through currentChanged, so the page has its window before the
    // links are handed on.
    if (onNew != m_pages.end())
        m_pTabs->setCurrentIndex(static_cast<int>(onNew - m_pages.begin()));
    if (m_onLinksDropped)
        m_onLinksDropped(links, m_pWindow);
    else
        m_pageNew.AddURLs(links, m_pWindow);
}

void CMyPropertySheet::PostClose()
{
    if (!m_pWindow)
        return;
    QWidget *window = m_pWindow;
    // With the window as context, the call is dropped if the window is deleted first, as the
    // destructor does, so `this` is still valid when it runs. The comparison inside ignores a
    // request whose window has been closed in the meantime, even if another has been opened since.
    QMetaObject::invokeMethod(
        window,
        [this, window] {
            if (m_pWindow == window)
                OnClose();
        },
        Qt::QueuedConnection);
}

void CMyPropertySheet::OnClose()
{
    if (!m_pWindow)
        return;
    bool stored = true;
    for (listbox *page : {&m_pageNew, &m_pageFailed, &m_pageCancelled})
        stored = RemovePage(*page) && stored;
    m_pViewControls->Control<QPushButton>(kIdcClipboard).setEnabled(true);
    DestroyWindow();
    if (!stored)
        m_services.messages.Show(
            m_pView, QString::fromUtf8(kAddressesNotSaved), MessageButtons::Ok);
}

void CMyPropertySheet::DestroyWindow()
{
    // The members are cleared first, so that calls arriving during the teardown find the sheet
    // closed. The deletion is put off because OnClose may be running inside the window's own Close
    // event.
    QWidget *window = m_pWindow;
    m_pWindow = nullptr;
    m_pTabs = nullptr;
    m_pDropTarget = nullptr;
    window->removeEventFilter(this);
    window->hide();
    window->deleteLater();
}

bool CMyPropertySheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pWindow && event->type() == QEvent::Close) {
        // The close box, as Done.
        OnClose();
        return true;
    }
    if (m_pWindow && event->type() == QEvent::KeyPress) {
        const auto *press = static_cast<const QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, which must not make it count as a
        // combination.
        const bool plain = (press->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        listbox *pageOfList = nullptr;
        for (listbox *page : m_pages) {
            if (page->m_lbURLs && page->m_lbURLs == watched)
                pageOfList = page;
        }
        // Escape anywhere in the window, as Done; Enter in a page's list, as Send.
        if (plain && press->key() == Qt::Key_Escape && (watched == m_pWindow || pageOfList)) {
            // Posted, not closed at once, because the key press is still being delivered to a
            // widget that closing would take down.
            PostClose();
            return true;
        }
        if (plain && pageOfList
            && (press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter)) {
            pageOfList->OnSend();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

listbox &CMyPropertySheet::Page(ListKind kind)
{
    switch (kind) {
    case kListFailed:
        return m_pageFailed;
    case kListCancelled:
        return m_pageCancelled;
    case kListNew:
        break;
    }
    return m_pageNew;
}
