#include "res/QtMessageBoxes.h"

#include "res/ResourceIds.h"
#include "res/StringTable.h"

#include <QMessageBox>

MessageAnswer QtMessageBoxes::Show(QWidget *owner, const QString &text, MessageButtons buttons)
{
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(ResourceString(kIdsAppTitle)));
    box.setText(DisplayText(text));
    box.setTextFormat(Qt::PlainText);
    switch (buttons) {
    case MessageButtons::Ok:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MessageButtons::OkCancel:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        // The close box or Escape.
        return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
}

QString QtMessageBoxes::DisplayText(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\r\n"), QStringLiteral("\n"));
    return shown;
}
