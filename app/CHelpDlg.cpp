/*
 * Builds the guide window, chooses its opening size and remembers the size it had when it was
 * hidden. Create makes the controls and fills in the text before it sizes anything, because the
 * calculated size is measured from them. Resize events pass through OnSize, which places both
 * controls, and hideEvent writes the rectangle from which the next window's StoredSize takes its
 * width and height.
 */
#include "app/CHelpDlg.h"

#include "app/WindowPlacement.h"
#include "res/DialogBuilder.h"
#include "res/QtMessageBoxes.h"
#include "res/ResourceIds.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QHideEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <cmath>

CHelpDlg::CHelpDlg(SettingsStore &settings)
    : m_settings(settings)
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
    // value_or evaluates its argument first, so GuideSize runs even when a stored size is found;
    // the controls and text must exist by now.
    QSize size = StoredSize().value_or(GuideSize());
    if (const QScreen *shownOn = screen())
        size = size.boundedTo(shownOn->availableGeometry().size());
    resize(size);
    show();
}

QSize CHelpDlg::GuideSize() const
{
    const auto &text = m_controls.Control<QPlainTextEdit>(kIdcHelpText);
    const auto &ok = m_controls.Control<QPushButton>(kIdOk);
    const QFontMetrics metrics(text.font());
    const QStringList lines = text.toPlainText().split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Around the lines: the document's margin on each side, the box's frame and its scroll bars.
    const int margins = 2 * static_cast<int>(std::lround(text.document()->documentMargin()))
        + 2 * text.frameWidth() + metrics.averageCharWidth();
    const int width = widest + margins + text.verticalScrollBar()->sizeHint().width();
    // A guide of 12 lines gives 12 here, one of 200 gives 30.
    const int shown = std::min(kShownLines, static_cast<int>(lines.size()));
    const int height = shown * metrics.lineSpacing() + margins
        + text.horizontalScrollBar()->sizeHint().height() + ok.height();
    // The size the window already has is the lower limit, so a short guide does not shrink it.
    return {std::max(width, this->width()), std::max(height, this->height())};
}

std::optional<QSize> CHelpDlg::StoredSize() const
{
    WindowPlacement placement;
    const std::string text =
        m_settings.ReadString(SettingsKeys::kSectionSettings, SettingsKeys::kHelpWindowPos);
    if (text.empty() || !ParseWindowPlacement(text, placement))
        return std::nullopt;
    // Right and bottom lie one past the last pixel: left 100 and right 740 give a width of 640.
    const QSize size(placement.right - placement.left, placement.bottom - placement.top);
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

void CHelpDlg::OnSize(int cx, int cy)
{
    auto *text = m_controls.Lookup<QPlainTextEdit>(kIdcHelpText);
    auto *ok = m_controls.Lookup<QPushButton>(kIdOk);
    if (!text || !ok)
        return;
    const int w = ok->width();
    const int h = ok->height();
    // With cy 20 and a button 30 high, the text box gets height 0 instead of -10.
    text->setGeometry(0, 0, cx, std::max(0, cy - h));
    ok->setGeometry(cx / 2 - w / 2, cy - h, w, h);
    text->update();
    ok->update();
}

// A maximised window stores its normal rectangle, not the enlarged one.
void CHelpDlg::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Closed with OK, Escape or the close box: the next one opens at this size.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    WindowPlacement placement;
    placement.left = normal.left();
    placement.top = normal.top();
    // QRect::right() is left + width - 1, so using it here would lose a pixel at every close and
    // reopen.
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    m_settings.WriteString(SettingsKeys::kSectionSettings, SettingsKeys::kHelpWindowPos,
        FormatWindowPlacement(placement));
}

void CHelpDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}
