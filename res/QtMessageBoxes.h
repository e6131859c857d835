#pragma once

#include "res/MessageBoxes.h"

// Message boxes on the screen.
class QtMessageBoxes final : public MessageBoxes
{
public:
    MessageAnswer Show(QWidget *owner, const QString &text, MessageButtons buttons) override;

    // The text as the box shows it: each "\r\r\n" a line break.
    static QString DisplayText(const QString &text);
};
