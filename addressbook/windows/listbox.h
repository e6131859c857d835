#pragma once

#include "addressbook/CSavedURLStore.h"
#include "addressbook/ListKind.h"
#include "res/DialogControls.h"

#include <QPointer>

#include <string>
#include <vector>

class CMyPropertySheet;
class QListWidget;
class QWidget;
struct ClipboardServices;

// One tab of the address book (template 144): the list of one address list with Add, Modify,
// Delete, Send, "Add to List" and Done. Several addresses can be selected at once: Delete and
// "Add to List" take them all, Modify and Send need exactly one. The page object lives as long as
// the form; its window exists only while its tab has been shown in an open address book. It loads
// its list when its window is made and writes the whole list back when the window goes.
// User-interface thread.
class listbox
{
public:
    // `nTemplate` the page's template, `nCaption` the string of its tab, `nMaxURLs` its capacity,
    // `nListKind` its list.
    listbox(int nTemplate, int nCaption, int nMaxURLs, ListKind nListKind, CMyPropertySheet &sheet,
        ClipboardServices &services);
    virtual ~listbox();

    listbox(const listbox &) = delete;
    listbox &operator=(const listbox &) = delete;

    // The text of the page's tab.
    QString Caption() const;
    int TemplateId() const { return m_nTemplate; }
    // Makes the page's window inside `frame` (its place in the sheet) and loads the list.
    void Create(QWidget &frame);
    // Writes the list back, then destroys the window. Nothing without a window. False when the
    // list could not be stored.
    bool DestroyWindow();
    // The page's window; nullptr while it has none.
    QWidget *Window() const { return m_pWindow; }
    // The window's controls; empty while it has none.
    const DialogControls &Controls() const { return m_controls; }

    // Puts `address` at the end of the page's stored list, dropping the oldest address of a full
    // list. Needs no window. While the page has one, its list shows the address at its end too
    // (and loses its first entry when full), so that the write-back keeps the address. False
    // when the store could not take it.
    bool AppendURL(const std::string &address);

    // Addresses from outside the page (the command line, another start, a drop, a copied
    // link), put at the end of the list as Add puts one: into the list box while the page has a
    // window, else straight into the stored list. As many as there is room for go in, in order;
    // none is dropped to make room. When some were left out, the page's full message once, and
    // when the store refused them, the message saying so, both over `messageOwner`; with no
    // owner, no message.
    AddedURLs AddURLs(const std::vector<std::string> &addresses, QWidget *messageOwner);
    // The messages AddURLs shows for what it did, over `messageOwner`.
    void ShowAddedMessages(const AddedURLs &added, QWidget *messageOwner);

    // The buttons.
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnSend();
    // Every selected address into the download list, each "after the one before".
    void OnAddToList();
    void OnDone();

    std::string m_strURL; // the text handed to the entry dialog and taken back from it
    int m_nMaxURLs;
    ListKind m_nListKind;
    CMyPropertySheet *m_pSheet;
    QListWidget *m_lbURLs = nullptr; // 1004, while the page has a window

private:
    void OnInitDialog();
    bool OnDestroy();
    void Beep();
    // With the list full: the message saying so, and true.
    bool RefuseFullList();
    // The one selected row; -1, with a beep, when none or several are selected.
    int SingleSelectedRow();
    // Runs the entry dialog over the page; true when it ended with OK.
    bool RunEntryDialog();

    int m_nTemplate;
    int m_nCaption;
    ClipboardServices &m_services;
    QPointer<QWidget> m_pWindow;
    DialogControls m_controls;
};
