#pragma once

#include "res/DialogControls.h"

#include <QDialog>

class QLineEdit;
class listbox;

// The address entry (template 140): one edit box for one address, opened modally by a page of
// the address book for Add (empty) and Modify (the selected address). It starts with the page's
// m_strURL and on OK puts the box's whole text, untouched, back into it; Cancel and the close box
// leave m_strURL as it was. User-interface thread.
class CAddressDlg final : public QDialog
{
    Q_OBJECT

public:
    // `page` opened the dialog, and its window is the dialog's parent.
    explicit CAddressDlg(listbox &page);
    ~CAddressDlg() override;

    const DialogControls &Controls() const { return m_controls; }

    // The first showing runs the initialisation: the page's m_strURL into the box, the focus
    // into it.
    void setVisible(bool visible) override;
    // OK: the box's text into the page's m_strURL, then the dialog ends with OK.
    void accept() override;

    listbox *m_pPage;
    QLineEdit *m_editURL = nullptr; // 1005

private:
    void OnInitDialog();

    DialogControls m_controls;
    bool m_bInitialised = false;
};
