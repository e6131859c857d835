#pragma once

#include "res/MessageBoxes.h"

#include <QString>

#include <functional>
#include <vector>

// Records every message box and answers it: by default OK, Yes; or as `answer` says. `answer`
// runs while the "box" is open, so a test can do there what happens behind a modal box.
class FakeMessageBoxes final : public MessageBoxes
{
public:
    struct Shown
    {
        QWidget *owner;
        QString text;
        MessageButtons buttons;
    };

    MessageAnswer Show(QWidget *owner, const QString &text, MessageButtons buttons) override
    {
        shown.push_back({owner, text, buttons});
        if (answer)
            return answer(shown.back());
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const Shown &box : shown)
            texts << box.text;
        return texts;
    }

    std::vector<Shown> shown;
    std::function<MessageAnswer(const Shown &)> answer;
};
