#pragma once

#include <QString>

class QWidget;

enum class MessageButtons {
    Ok,
    YesNo,
    OkCancel,
};

enum class MessageAnswer {
    Ok,
    Cancel,
    Yes,
    No,
};

// Every message box of the program goes through here, so that tests can answer them. A box is
// captioned "Dawnfetch"; its text breaks lines with "\r\r\n".
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;

    // Shows `text` modally over `owner` (nullptr: no owner window) and returns the button the
    // user chose. While it is open the user-interface thread keeps serving timers and report
    // lines handed over from a worker.
    virtual MessageAnswer Show(QWidget *owner, const QString &text, MessageButtons buttons) = 0;
};
