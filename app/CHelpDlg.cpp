#include "app/CHelpDlg.h"

#include "res/DialogBuilder.h"
#include "res/QtMessageBoxes.h"
#include "res/ResourceIds.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>

#include <algorithm>

CHelpDlg::CHelpDlg()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
}

void CHelpDlg::Create()
{
    m_controls = BuildDialog(kIddHelp, *this);
    auto &text = m_controls.Control<QPlainTextEdit>(kIdcHelpText);
    text.setPlainText(QtMessageBoxes::DisplayText(QString::fromStdString(m_strHelpText)));
    text.moveCursor(QTextCursor::Start);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QWidget::close);
    show();
}

void CHelpDlg::OnSize(int cx, int cy)
{
    auto *text = m_controls.Lookup<QPlainTextEdit>(kIdcHelpText);
    auto *ok = m_controls.Lookup<QPushButton>(kIdOk);
    if (!text || !ok)
        return;
    const int w = ok->width();
    const int h = ok->height();
    text->setGeometry(0, 0, cx, std::max(0, cy - h));
    ok->setGeometry(cx / 2 - w / 2, cy - h, w, h);
    text->update();
    ok->update();
}

void CHelpDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}
