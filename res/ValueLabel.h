#pragma once

#include <QLabel>

// A label that shows a value, such as the bytes display of the scheduling form. A screen reader
// hears the label in front of it (its accessible name) as its name and the value as its text,
// and is told of every change of the value. User-interface thread.
class ValueLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit ValueLabel(QWidget *parent = nullptr);

    // Shows `value` and tells assistive technology; nothing happens when it is shown already.
    void SetValue(const QString &value);
};
