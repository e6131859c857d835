#include "res/ValueLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace {

// What assistive technology reads of a ValueLabel: the name it was given, and its value as a
// read-only text.
class AccessibleValueLabel final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleValueLabel(QWidget *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return Value();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    // The text interface, over the value.
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override
    {
        const QString value = Value();
        const auto start = std::clamp<qsizetype>(startOffset, 0, value.size());
        const auto end = std::clamp<qsizetype>(endOffset, start, value.size());
        return value.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Value().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QString Value() const { return static_cast<const QLabel *>(widget())->text(); }
};

QAccessibleInterface *AccessibleValueLabelFor(const QString &className, QObject *object)
{
    if (className == QLatin1String(ValueLabel::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new AccessibleValueLabel(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

ValueLabel::ValueLabel(QWidget *parent)
    : QLabel(parent)
{
    static const bool kFactoryInstalled = [] {
        QAccessible::installFactory(&AccessibleValueLabelFor);
        return true;
    }();
    static_cast<void>(kFactoryInstalled);
}

void ValueLabel::SetValue(const QString &value)
{
    const QString old = text();
    if (old == value)
        return;
    setText(value);
    QAccessibleTextUpdateEvent event(this, 0, old, value);
    QAccessible::updateAccessibility(&event);
}
