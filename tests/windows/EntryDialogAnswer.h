#pragma once

#include "addressbook/windows/CAddressDlg.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Plays the user in front of the next address entry dialog: as soon as one runs modally, notes
// what it shows and hands it to `act`, which must end it. A dialog that never opens is noted too.
class EntryDialogAnswer final : public QObject
{
public:
    explicit EntryDialogAnswer(std::function<void(CAddressDlg &)> act)
    {
        QTimer::singleShot(0, this, [this, act = std::move(act)] {
            auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            shownText = dialog->m_editURL->text();
            focusInField = QApplication::focusWidget() == dialog->m_editURL
                || dialog->focusWidget() == dialog->m_editURL;
            act(*dialog);
        });
    }

    // Ends the dialog with OK after typing `text` into its field.
    static std::function<void(CAddressDlg &)> TypeAndOk(const QString &text)
    {
        return [text](CAddressDlg &dialog) {
            dialog.m_editURL->setText(text);
            dialog.Controls().Control<QPushButton>(kIdOk).click();
        };
    }
    // Ends the dialog with Cancel after typing `text`.
    static std::function<void(CAddressDlg &)> TypeAndCancel(const QString &text)
    {
        return [text](CAddressDlg &dialog) {
            dialog.m_editURL->setText(text);
            dialog.Controls().Control<QPushButton>(kIdCancel).click();
        };
    }

    bool opened = false;
    QString shownText;
    bool focusInField = false;
};
