#pragma once

#include <QValidator>

class QLineEdit;

// The number of characters of a text (not of its UTF-16 units).
int CharacterCount(const QString &text);

// Caps what the user can type or paste into a one-line edit box at `limit` characters. Text put
// into the box by the program is not cut: a longer text stays whole, so that the data exchange
// can refuse it with a message instead of losing its end. The user can still shorten such a
// text.
class TextLimit final : public QValidator
{
public:
    TextLimit(QLineEdit &edit, int limit);

    int Limit() const { return m_nLimit; }

    State validate(QString &input, int &position) const override;

private:
    const int m_nLimit;
    int m_nLastLength = 0; // of the box's text as it stands
};
