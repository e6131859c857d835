/*
 * Shows one night's text in a dialog that is built once and then refilled: ShowNight replaces the
 * whole text, and resizeEvent lays out the box and the button afresh at each size change.
 */
#include "app/LastNightWindow.h"

#include "res/DialogBuilder.h"
#include "res/ResourceIds.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>

#include <algorithm>

LastNightWindow::LastNightWindow(QWidget *parent)
    : QDialog(parent)
{
    setModal(false);
    m_controls = BuildDialog(kIddLastNight, *this);
    connect(&m_controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, &QWidget::close);
}

void LastNightWindow::ShowNight(const std::optional<std::string> &date, const std::string &text)
{
    auto &box = m_controls.Control<QPlainTextEdit>(kIdcLastNightText);
    // The file's text is shown as it is: plain text, never markup.
    box.setPlainText(
        date ? QString::fromStdString(*date + "\n\n" + text) : QString::fromUtf8(kNoNight));
    box.moveCursor(QTextCursor::Start);
}

QString LastNightWindow::Text() const
{
    return m_controls.Control<QPlainTextEdit>(kIdcLastNightText).toPlainText();
}

void LastNightWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    auto *text = m_controls.Lookup<QPlainTextEdit>(kIdcLastNightText);
    auto *ok = m_controls.Lookup<QPushButton>(kIdOk);
    // A resize can arrive before the constructor has filled m_controls; then there is nothing to
    // lay out.
    if (!text || !ok)
        return;
    const QSize size = event->size();
    const int gap = ok->height() / 3;
    ok->move(size.width() / 2 - ok->width() / 2, size.height() - ok->height() - gap);
    // With a window 300 high and a button 24 high, the gap is 8, the button's top 268 and the box
    // 260 high. In a very low window the height stops at 0.
    text->setGeometry(0, 0, size.width(), std::max(0, ok->y() - gap));
}
