#include "app/CAboutDlg.h"

#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget *parent)
    : QDialog(parent)
{
    m_controls = BuildDialog(kIddAboutBox, *this);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QDialog::accept);
}
