#pragma once

#include "addressbook/windows/ClipboardServices.h"
#include "addressbook/windows/listbox.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class DialogControls;
class LinkDropTarget;
class QTabWidget;
class QWidget;

// The address book window, the program's "Clipboard": a modeless window of tabbed pages, one per
// address list. The form owns the sheet and its three pages for its whole life; the window is
// made at each opening and destroyed at each closing (Done or Escape, Send or Enter or a double
// click in a page's list, or the close box), which removes the pages (each writes its list back)
// and enables the form's Clipboard button again. A page's window is made when its tab is first
// shown. User-interface thread.
class CMyPropertySheet final : public QObject
{
    Q_OBJECT

public:
    explicit CMyPropertySheet(ClipboardServices services);
    // A window still open (the program ends) goes with its pages, each writing its list back.
    ~CMyPropertySheet() override;

    // Adds a page, as the next tab of the next window made.
    void AddPage(listbox &page);
    // Removes a page, destroying its window (which writes its list back). False when its list
    // could not be stored.
    bool RemovePage(listbox &page);

    // Makes and shows the window, modeless, over `pParentWnd`, the form, whose address box 1002
    // and Clipboard button 1032 `viewControls` hold. It opens on the first page. False when
    // there are no pages to show.
    bool Create(QWidget *pParentWnd, const DialogControls &viewControls);
    // Asks the window to close once the current event is done (Done and Send).
    void PostClose();
    // The window's close: removes the pages in order, enables the form's Clipboard button and
    // destroys the window. A list that could not be stored is said in a message over the form.
    void OnClose();

    // The window and its tabs; nullptr while closed.
    QWidget *Window() const { return m_pWindow; }
    QTabWidget *Tabs() const { return m_pTabs; }
    // The page of the address list `kind`.
    listbox &Page(ListKind kind);
    // The form's controls, while the window is open.
    const DialogControls &ViewControls() const { return *m_pViewControls; }

    // Links dropped onto the open window, with the window to show a message over; shown on the
    // "New Addresses" tab. Unset, they go to that page (LinkDropTarget, listbox::AddURLs).
    std::function<void(const std::vector<std::string> &links, QWidget *window)> m_onLinksDropped;

    QWidget *m_pView = nullptr;
    ClipboardServices m_services;
    listbox m_pageNew;
    listbox m_pageFailed;
    listbox m_pageCancelled;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Makes the window of the page on tab `index` if it has none yet.
    void ShowPage(int index);
    void DestroyWindow();
    void OnLinksDropped(const std::vector<std::string> &links);

    const DialogControls *m_pViewControls = nullptr;
    std::vector<listbox *> m_pages;
    QPointer<QWidget> m_pWindow;
    QTabWidget *m_pTabs = nullptr;
    LinkDropTarget *m_pDropTarget = nullptr;
};
