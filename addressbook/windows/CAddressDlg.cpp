/*
 * Carries one address from the page's m_strURL into an edit box and, on OK alone, back again, so
 * the page must outlive the dialog.
 */
#include "addressbook/windows/CAddressDlg.h"

#include "addressbook/windows/listbox.h"
#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"

#include <QLineEdit>
#include <QPushButton>

CAddressDlg::CAddressDlg(listbox &page)
    : QDialog(page.Window())
    , m_pPage(&page)
{
    m_controls = BuildDialog(kIddAddressEntry, *this);
    m_editURL = &m_controls.Control<QLineEdit>(kIdcUrlEdit);
    // accept is virtual, so the click reaches the override below, which hands the text over before
    // the dialog ends.
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
    connect(
        &m_controls.Control<QPushButton>(kIdCancel), &QPushButton::clicked, this, &QDialog::reject);
}

CAddressDlg::~CAddressDlg() = default;

void CAddressDlg::setVisible(bool visible)
{
    // Done once: a later showing keeps the text in the box instead of putting m_strURL over it.
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void CAddressDlg::OnInitDialog()
{
    m_editURL->setText(QString::fromStdString(m_pPage->m_strURL));
    m_editURL->setFocus();
}

void CAddressDlg::accept()
{
    // Taken as typed or pasted: no trimming, no check of its form.
    m_pPage->m_strURL = m_editURL->text().toStdString();
    QDialog::accept();
}
