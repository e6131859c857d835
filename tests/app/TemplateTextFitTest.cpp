// No text of any template is cut off or crowded: every label, button, check box, radio button,
// frame title and one-line edit box has the room its text needs in the font the window is built
// with. CTest runs this at the screen's own scale and again with the text 1.5 and 2 times as big
// (a font resolution of 144 and 192 dots per inch) and with the whole screen scaled by 1.5 and 2.

#include "res/DialogBuilder.h"
#include "res/DialogTemplates.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<QWidget> HostFor(const DialogTemplate &dialog)
{
    if (dialog.style & DialogStyle::kChild)
        return std::make_unique<QWidget>();
    return std::make_unique<QDialog>();
}

// The width the style gives a push button like `button` whose text is one letter.
int ShortTextWidth(const QPushButton &button)
{
    QPushButton twin(QStringLiteral("x"));
    twin.setFont(button.font());
    twin.setDefault(button.isDefault());
    twin.setAutoDefault(button.autoDefault());
    return twin.sizeHint().width();
}

// What is wrong with the room `widget` gives its text; empty when the text fits.
QString Shortfall(const QWidget &widget)
{
    QSize needed;
    QSize given = widget.size();
    if (auto *label = qobject_cast<const QLabel *>(&widget)) {
        if (label->text().isEmpty())
            return {};
        needed = label->sizeHint();
    } else if (auto *button = qobject_cast<const QPushButton *>(&widget)) {
        // The style's own word for the room the text, the bevel and the margins take.
        needed = button->sizeHint();
        if (needed.width() > given.width() && needed.width() == ShortTextWidth(*button)) {
            // The style asks that much of any short text (Fusion: 80 pixels), more than this
            // text takes: then the text must fit where the style draws the label.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            needed.setWidth(
                button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width());
            given.setWidth(button->style()
                               ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                               .width());
        }
    } else if (auto *button = qobject_cast<const QAbstractButton *>(&widget)) {
        // A check box or radio button draws its text beside the indicator.
        const bool check = qobject_cast<const QCheckBox *>(button) != nullptr;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        given = button->style()
                    ->subElementRect(
                        check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                        &option, button)
                    .size();
        needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    } else if (auto *frame = qobject_cast<const QGroupBox *>(&widget)) {
        if (frame->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = frame->style()->subControlRect(
            QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
        const QRect room = frame->rect();
        if (room.contains(title))
            return {};
        return QStringLiteral("title %1 outside %2")
            .arg(QDebug::toString(title), QDebug::toString(room));
    } else if (auto *edit = qobject_cast<const QLineEdit *>(&widget)) {
        // A line typed into it must show whole; the width scrolls. The box keeps a pixel above
        // and below the line inside its frame.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame()
            ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
            : 0;
        const QRect inside =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        needed = QSize(0, edit->fontMetrics().height() + 2);
        given = QSize(0, inside.height());
    } else {
        return {};
    }
    if (needed.width() <= given.width() && needed.height() <= given.height())
        return {};
    return QStringLiteral("needs %1 x %2, has %3 x %4")
        .arg(needed.width())
        .arg(needed.height())
        .arg(given.width())
        .arg(given.height());
}

} // namespace

class TemplateTextFitTest : public QObject
{
    Q_OBJECT

private slots:
    void everyTextHasTheRoomItNeeds_data()
    {
        QTest::addColumn<int>("id");
        for (const DialogTemplate *dialog : AllDialogTemplates())
            QTest::addRow("template %d", dialog->id) << dialog->id;
    }

    void everyTextHasTheRoomItNeeds()
    {
        QFETCH(int, id);
        const DialogTemplate &dialog = *FindDialogTemplate(id);
        const auto host = HostFor(dialog);
        const DialogControls controls = BuildDialog(dialog, *host);
        QStringList cut;
        for (const auto &[control, widget] : controls.All()) {
            const QString shortfall = Shortfall(*widget);
            if (!shortfall.isEmpty()) {
                cut << QStringLiteral("\"%1\" (id %2): %3")
                           .arg(QString::fromUtf8(control->text).simplified())
                           .arg(control->id)
                           .arg(shortfall);
            }
            // Grown or not, the control stays inside its window (a window the user may resize lays
            // its controls out itself).
            const bool laysOutItself = dialog.style & DialogStyle::kThickFrame;
            QVERIFY2(laysOutItself || host->rect().contains(widget->geometry()),
                qPrintable(QStringLiteral("id %1: %2 outside %3")
                               .arg(control->id)
                               .arg(QDebug::toString(widget->geometry()),
                                   QDebug::toString(host->rect()))));
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TemplateTextFitTest)
#include "TemplateTextFitTest.moc"
