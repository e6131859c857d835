#include "res/DialogBuilder.h"

#include "res/Artwork.h"
#include "res/DialogTemplates.h"
#include "res/ValueLabel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QWidget>

#include <algorithm>

namespace {

bool Has(unsigned style, unsigned flag)
{
    return (style & flag) != 0;
}

QString TextOf(const ControlTemplate &control)
{
    return QString::fromUtf8(control.text);
}

// What a screen reader says for a text: no access-key marks, one line.
QString SpokenText(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text = text.simplified();
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

QWidget *MakeLabel(const ControlTemplate &control, QWidget &host)
{
    // A label with an id and no text of its own shows a value the program puts there.
    const bool showsValue = control.id != kNoControlId && TextOf(control).isEmpty();
    auto *label = showsValue ? new ValueLabel(&host) : new QLabel(TextOf(control), &host);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget *MakePicture(const ControlTemplate &control, QWidget &host, QSize size)
{
    auto *picture = new QLabel(&host);
    picture->setAlignment(Qt::AlignCenter);
    const qreal ratio = host.devicePixelRatioF();
    if (control.kind == ControlKind::Icon) {
        const int side = std::min(size.width(), size.height());
        picture->setPixmap(ResourcePicture(control.resource, QSize(side, side), ratio));
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        picture->setPixmap(ResourcePicture(control.resource, size, ratio));
    }
    return picture;
}

QWidget *MakeEditBox(const ControlTemplate &control, QWidget &host)
{
    using namespace ControlStyle;
    if (!Has(control.style, kMultiline)) {
        auto *edit = new QLineEdit(TextOf(control), &host);
        edit->setFrame(Has(control.style, kBorder));
        edit->setReadOnly(Has(control.style, kReadOnly));
        if (Has(control.style, kPassword))
            edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
    auto *edit = new QPlainTextEdit(TextOf(control), &host);
    if (!Has(control.style, kBorder))
        edit->setFrameShape(QFrame::NoFrame);
    edit->setReadOnly(Has(control.style, kReadOnly));
    if (Has(control.style, kReadOnly))
        edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const bool wraps = !Has(control.style, kAutoHScroll) && !Has(control.style, kHScroll);
    edit->setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(
        Has(control.style, kHScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(
        Has(control.style, kVScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control, as in every dialog.
    edit->setTabChangesFocus(true);
    return edit;
}

QWidget *MakeListBox(const ControlTemplate &control, QWidget &host)
{
    using namespace ControlStyle;
    auto *list = new QListWidget(&host);
    if (!Has(control.style, kBorder))
        list->setFrameShape(QFrame::NoFrame);
    list->setSortingEnabled(Has(control.style, kSorted));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(
        Has(control.style, kHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(
        Has(control.style, kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return list;
}

QWidget *MakeListView(const ControlTemplate &control, QWidget &host)
{
    using namespace ControlStyle;
    auto *view = new QTableView(&host);
    if (!Has(control.style, kBorder))
        view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control; the arrow keys move within the rows.
    view->setTabKeyNavigation(false);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setHorizontalScrollBarPolicy(
        Has(control.style, kHScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(
        Has(control.style, kVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return view;
}

QWidget *MakeControl(const ControlTemplate &control, QWidget &host, QSize size)
{
    switch (control.kind) {
    case ControlKind::Label:
        return MakeLabel(control, host);
    case ControlKind::Picture:
    case ControlKind::Icon:
        return MakePicture(control, host, size);
    case ControlKind::GroupFrame:
        return new QGroupBox(TextOf(control), &host);
    case ControlKind::PushButton:
        return new QPushButton(TextOf(control), &host);
    case ControlKind::DefaultPushButton: {
        auto *button = new QPushButton(TextOf(control), &host);
        button->setDefault(true);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(TextOf(control), &host);
    case ControlKind::RadioButton:
        // Its group (GroupRadioButtons) keeps one choice; left auto-exclusive, it is also a
        // radio button to assistive technology.
        return new QRadioButton(TextOf(control), &host);
    case ControlKind::EditBox:
        return MakeEditBox(control, host);
    case ControlKind::ListBox:
        return MakeListBox(control, host);
    case ControlKind::ListView:
        return MakeListView(control, host);
    }
    qFatal("Control %d has a kind the builder does not know", control.id);
}

bool TakesFocus(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::EditBox:
    case ControlKind::ListBox:
    case ControlKind::ListView:
        return true;
    default:
        return false;
    }
}

bool NamedByLabelInFront(const ControlTemplate &control)
{
    return control.kind == ControlKind::EditBox || control.kind == ControlKind::ListBox
        || control.kind == ControlKind::ListView
        || (control.kind == ControlKind::Label && control.id != kNoControlId
            && TextOf(control).isEmpty());
}

// Names every control for screen readers; an edit box, list box or value label takes the label
// (or the titled frame) in front of it.
void NameControls(const DialogTemplate &dialog, const DialogControls &controls)
{
    const auto &all = controls.All();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ControlTemplate &control = *all[i].control;
        QWidget *widget = all[i].widget;
        if (control.accessibleName) {
            widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
            continue;
        }
        if (!NamedByLabelInFront(control)) {
            if (!TextOf(control).isEmpty())
                widget->setAccessibleName(SpokenText(TextOf(control)));
            continue;
        }
        const ControlTemplate *front = i > 0 ? all[i - 1].control : nullptr;
        const bool frontNames = front
            && (front->kind == ControlKind::Label || front->kind == ControlKind::GroupFrame)
            && !SpokenText(TextOf(*front)).isEmpty();
        if (!frontNames)
            qFatal("Dialog %d: control %d has no label in front of it and no name of its own",
                dialog.id, control.id);
        widget->setAccessibleName(SpokenText(TextOf(*front)));
        if (front->kind == ControlKind::Label && !Has(front->style, ControlStyle::kNoPrefix))
            static_cast<QLabel *>(all[i - 1].widget)->setBuddy(widget);
    }
}

void GroupRadioButtons(QWidget &host, DialogControls &controls)
{
    QButtonGroup *group = nullptr;
    for (const auto &[control, widget] : controls.All()) {
        if (control->kind != ControlKind::RadioButton) {
            group = nullptr;
            continue;
        }
        if (!group || Has(control->style, ControlStyle::kGroup)) {
            group = new QButtonGroup(&host);
            group->setExclusive(true);
            if (control->id == kNoControlId)
                qFatal("A radio group must start with a button that has an id");
            controls.AddRadioGroup(control->id, group);
        }
        group->addButton(static_cast<QAbstractButton *>(widget), control->id);
    }
}

void SetTabOrder(const DialogControls &controls)
{
    QWidget *previous = nullptr;
    for (const auto &[control, widget] : controls.All()) {
        if (!TakesFocus(control->kind))
            continue;
        widget->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// Outside a dialog nothing presses the default button on Enter; do what a dialog does.
void PressDefaultOnEnter(QWidget &host, const DialogControls &controls)
{
    if (qobject_cast<QDialog *>(&host))
        return;
    QPushButton *defaultButton = nullptr;
    for (const auto &[control, widget] : controls.All()) {
        if (control->kind == ControlKind::DefaultPushButton)
            defaultButton = static_cast<QPushButton *>(widget);
    }
    if (!defaultButton)
        return;
    for (const auto &[control, widget] : controls.All()) {
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            QObject::connect(edit, &QLineEdit::returnPressed, defaultButton, &QPushButton::click);
    }
}

// The room a control's text needs, as the style draws it; an empty size for a control whose
// text scrolls (list boxes, multi-line edit boxes) or that has no text.
QSize RoomForText(const ControlTemplate &control, const QWidget &widget)
{
    switch (control.kind) {
    case ControlKind::Label:
        return TextOf(control).isEmpty() ? QSize() : widget.sizeHint();
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
        // The indicator, the space after it and the text.
        return widget.sizeHint();
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        const auto &button = static_cast<const QPushButton &>(widget);
        QStyleOptionButton option;
        option.initFrom(&button);
        if (button.isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (button.autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        // The bevel and margins around no text, then the text itself: a style's smallest
        // button is no text's need.
        const QSize margins =
            button.style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(), &button);
        return margins + button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    }
    case ControlKind::EditBox:
        // One line must show whole; the text scrolls sideways.
        if (Has(control.style, ControlStyle::kMultiline))
            return {};
        return {0, widget.minimumSizeHint().height()};
    default:
        return {};
    }
}

// Whether `strip`, new room for the control at `index`, is free: inside the window, inside
// every frame around the control and clear of its frame lines, and clear of every other
// control.
bool RoomIsFree(const QRect &strip, std::size_t index, const DialogControls &controls,
    const QWidget &host, const DialogUnits &units)
{
    if (!host.rect().contains(strip))
        return false;
    const auto &all = controls.All();
    const QRect own = all[index].widget->geometry();
    for (std::size_t other = 0; other < all.size(); ++other) {
        if (other == index)
            continue;
        const QRect place = all[other].widget->geometry();
        if (all[other].control->kind != ControlKind::GroupFrame) {
            if (place.intersects(strip))
                return false;
            continue;
        }
        if (!place.contains(own)) {
            if (place.intersects(strip))
                return false;
            continue;
        }
        const QRect inside = place.adjusted(units.X(1), units.Y(1), -units.X(1), -units.Y(1));
        if (!inside.contains(strip))
            return false;
    }
    return true;
}

// A control whose text needs more room than its template gives grows to the right and
// downwards by what it needs, where nothing stands in the way; otherwise it keeps its place.
void GrowToFitText(const DialogControls &controls, const QWidget &host, const DialogUnits &units)
{
    const auto &all = controls.All();
    for (std::size_t index = 0; index < all.size(); ++index) {
        QWidget &widget = *all[index].widget;
        const QSize needed = RoomForText(*all[index].control, widget);
        QRect place = widget.geometry();
        if (needed.width() > place.width()) {
            const QRect strip(
                place.right() + 1, place.top(), needed.width() - place.width(), place.height());
            if (RoomIsFree(strip, index, controls, host, units))
                place.setWidth(needed.width());
        }
        if (needed.height() > place.height()) {
            const QRect strip(
                place.left(), place.bottom() + 1, place.width(), needed.height() - place.height());
            if (RoomIsFree(strip, index, controls, host, units))
                place.setHeight(needed.height());
        }
        widget.setGeometry(place);
    }
}

void ShapeWindow(const DialogTemplate &dialog, QWidget &host, const DialogUnits &units)
{
    using namespace DialogStyle;
    const QSize size = units.Size(dialog.width, dialog.height);
    if (Has(dialog.style, kChild) || !Has(dialog.style, kPopup)) {
        host.setFixedSize(size);
        return;
    }
    Qt::WindowFlags flags =
        (qobject_cast<QDialog *>(&host) ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if (Has(dialog.style, kCaption))
        flags |= Qt::WindowTitleHint;
    if (Has(dialog.style, kSysMenu))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Has(dialog.style, kMinimizeBox))
        flags |= Qt::WindowMinimizeButtonHint;
    if (Has(dialog.style, kMaximizeBox))
        flags |= Qt::WindowMaximizeButtonHint;
    host.setWindowFlags(flags);
    host.setWindowTitle(QString::fromUtf8(dialog.caption));
    if (Has(dialog.style, kThickFrame))
        host.resize(size);
    else
        host.setFixedSize(size);
    if (dialog.x != 0 || dialog.y != 0)
        host.move(units.X(dialog.x), units.Y(dialog.y));
}

} // namespace

QFont DialogFont(const DialogTemplate &dialog)
{
    QFont font = QApplication::font();
    const QString face = QString::fromUtf8(dialog.fontFace);
    if (QFontDatabase::hasFamily(face))
        font.setFamily(face);
    font.setPointSize(dialog.fontPointSize);
    return font;
}

DialogUnits DialogUnitsOf(const DialogTemplate &dialog)
{
    return DialogUnits(DialogFont(dialog));
}

DialogControls BuildDialog(const DialogTemplate &dialog, QWidget &host)
{
    const QFont font = DialogFont(dialog);
    host.setFont(font);
    const DialogUnits units(font);
    ShapeWindow(dialog, host, units);

    DialogControls controls(dialog);
    for (const ControlTemplate &control : dialog.controls) {
        const QRect place = units.Rect(control.x, control.y, control.width, control.height);
        QWidget *widget = MakeControl(control, host, place.size());
        widget->setGeometry(place);
        controls.Add(control, widget);
    }
    // Frames stay behind the controls they surround.
    for (const auto &[control, widget] : controls.All()) {
        if (control->kind == ControlKind::GroupFrame)
            widget->lower();
    }
    GrowToFitText(controls, host, units);
    GroupRadioButtons(host, controls);
    NameControls(dialog, controls);
    SetTabOrder(controls);
    PressDefaultOnEnter(host, controls);
    return controls;
}

DialogControls BuildDialog(int id, QWidget &host)
{
    const DialogTemplate *dialog = FindDialogTemplate(id);
    if (!dialog)
        qFatal("There is no dialog template %d", id);
    return BuildDialog(*dialog, host);
}
