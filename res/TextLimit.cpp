#include "res/TextLimit.h"

#include <QLineEdit>

int CharacterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isLowSurrogate())
            ++count;
    }
    return count;
}

TextLimit::TextLimit(QLineEdit &edit, int limit)
    : QValidator(&edit)
    , m_nLimit(limit)
    , m_nLastLength(CharacterCount(edit.text()))
{
    connect(&edit, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_nLastLength = CharacterCount(text); });
}

QValidator::State TextLimit::validate(QString &input, int &) const
{
    const int length = CharacterCount(input);
    if (length <= m_nLimit)
        return Acceptable;
    // Over the limit already (put there by the program): shortening is allowed, growing is not.
    return length < m_nLastLength ? Intermediate : Invalid;
}
