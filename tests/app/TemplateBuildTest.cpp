// Every dialog template builds into widgets of the right kinds, texts and places, and code finds
// each control by id; the menu and string tables are complete.

#include "res/AcceleratorTable.h"
#include "res/DialogBuilder.h"
#include "res/DialogTemplates.h"
#include "res/MenuBuilder.h"
#include "res/ResourceIds.h"
#include "res/StringTable.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

// The dialog a template is built into, as the program builds it.
std::unique_ptr<QWidget> HostFor(const DialogTemplate &dialog)
{
    // Child templates are hosted by a plain widget, the others by a dialog; only the latter have
    // their caption compared with the window title.
    if (dialog.style & DialogStyle::kChild)
        return std::make_unique<QWidget>();
    return std::make_unique<QDialog>();
}

const char *ClassFor(const ControlTemplate &control)
{
    switch (control.kind) {
    case ControlKind::Label:
    case ControlKind::Picture:
    case ControlKind::Icon:
        return "QLabel";
    case ControlKind::GroupFrame:
        return "QGroupBox";
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
        return "QPushButton";
    case ControlKind::CheckBox:
        return "QCheckBox";
    case ControlKind::RadioButton:
        return "QRadioButton";
    case ControlKind::EditBox:
        return (control.style & ControlStyle::kMultiline) ? "QPlainTextEdit" : "QLineEdit";
    case ControlKind::ListBox:
        return "QListWidget";
    case ControlKind::ListView:
        return "QTableView";
    }
    return "";
}

// Tries the widget classes in turn. The button case covers push buttons, check boxes and radio
// buttons through their common base. A list box matches none of them and gives a null string,
// which compares equal to an empty template text.
QString ShownText(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    return {};
}

// Tells which kinds must have an accessible name and a place in the Tab order.
bool TakesFocus(ControlKind kind)
{
    return kind != ControlKind::Label && kind != ControlKind::Picture && kind != ControlKind::Icon
        && kind != ControlKind::GroupFrame;
}

// The control the Tab key goes to after `widget`: the next one in the focus chain that takes
// focus from Tab, skipping labels and the inner parts of controls.
QWidget *NextTabStop(QWidget *widget, QWidget *host)
{
    // The focus chain is a ring, so the walk ends when it is back at `widget`; null then means
    // that no other control takes Tab.
    for (QWidget *next = widget->nextInFocusChain(); next != widget;
         next = next->nextInFocusChain()) {
        // Inner parts, such as the viewport of a list, are children of their control and not of
        // the host, so the parent check leaves them out.
        if (next->parentWidget() == host && (next->focusPolicy() & Qt::TabFocus))
            return next;
    }
    return nullptr;
}

// Carries the name of the fatal case from the test that starts a child process to `main` in that
// child.
constexpr const char *kFatalCaseVariable = "DAWNFETCH_TEMPLATE_FATAL_CASE";

} // namespace

class TemplateBuildTest : public QObject
{
    Q_OBJECT

private slots:
    void dialogUnitsFollowTheFontsAverageCharacter()
    {
        const DialogTemplate &form = *FindDialogTemplate(kIddForm);
        const QFont font = DialogFont(form);
        QCOMPARE(font.pointSize(), 8);
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        const DialogUnits units(font);
        // The 52 letters divided by 26 give the width of a pair, and adding one before halving
        // rounds the average up at a half. For example, 338 pixels give 13 per pair and (13 + 1) /
        // 2 = 7, while 312 give 12 and 13 / 2 = 6.
        QCOMPARE(units.AverageCharWidth(), (letters / 26 + 1) / 2);
        QCOMPARE(units.CharHeight(), metrics.height());
        // Four horizontal units are one average character, eight vertical ones its height.
        QCOMPARE(units.X(4), units.AverageCharWidth());
        QCOMPARE(units.Y(8), units.CharHeight());
        // Rounded, as a division of the product: 6 px per 4 units makes 3 units 4.5, so 5.
        const DialogUnits six(6, 13);
        QCOMPARE(six.X(3), 5);
        // Vertically the divisor is 8: 3 * 13 / 8 is 4.875, which rounds to 5.
        QCOMPARE(six.Y(3), 5);
        // Each of the four numbers is scaled and rounded on its own: 142.5 to 143, 120.25 to 120,
        // 397.5 to 398 and 21.125 to 21. The width is not the distance between scaled edges: the
        // right edge at 360 units would be 540 pixels, but 143 + 398 is 541.
        QCOMPARE(six.Rect(95, 74, 265, 13), QRect(143, 120, 398, 21));
        // A bigger font makes a bigger window.
        QFont big = font;
        big.setPointSize(16);
        QVERIFY(DialogUnits(big).X(411) > units.X(411));
    }

    void everyTemplateBuildsEveryControlInItsPlace_data()
    {
        QTest::addColumn<int>("id");
        // A row carries only the id, and the test looks the template up again, so a failure is
        // reported under the template's number.
        for (const DialogTemplate *dialog : AllDialogTemplates())
            QTest::addRow("template %d", dialog->id) << dialog->id;
    }

    void everyTemplateBuildsEveryControlInItsPlace()
    {
        QFETCH(int, id);
        // The result can be dereferenced unchecked because the ids come from the table of all
        // templates itself.
        const DialogTemplate &dialog = *FindDialogTemplate(id);
        const auto host = HostFor(dialog);
        const DialogControls controls = BuildDialog(dialog, *host);
        const DialogUnits units = DialogUnitsOf(dialog);

        QCOMPARE(host->size(), units.Size(dialog.width, dialog.height));
        if (!(dialog.style & DialogStyle::kChild))
            QCOMPARE(host->windowTitle(), QString::fromUtf8(dialog.caption));
        // The loop pairs widget and template entry by index, so the counts must agree first; on a
        // mismatch the macro returns before anything is indexed.
        QCOMPARE(controls.All().size(), dialog.controls.size());
        QWidget *previousFocus = nullptr;
        for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
            const ControlTemplate &control = dialog.controls[i];
            QWidget *widget = controls.All()[i].widget;
            const QString where = QStringLiteral("control #%1 (id %2)").arg(i).arg(control.id);
            QVERIFY2(widget->inherits(ClassFor(control)), qPrintable(where));
            QCOMPARE(widget->parentWidget(), host.get());
            // At its place; a control whose text needs more room may have grown (see
            // TemplateTextFitTest and controlsGrowForTheirTextWhereNothingStandsInTheWay).
            const QRect place = units.Rect(control.x, control.y, control.width, control.height);
            QCOMPARE(widget->pos(), place.topLeft());
            // Only a lower bound, since growing is allowed; the position above must match exactly,
            // so a control may grow to the right and downwards but never shift.
            QVERIFY2(widget->width() >= place.width() && widget->height() >= place.height(),
                qPrintable(where));
            // Pictures and icons are labels as well, but show a pixmap, so they are checked for a
            // non-null image instead of a text.
            const bool picture =
                control.kind == ControlKind::Picture || control.kind == ControlKind::Icon;
            if (!picture)
                QCOMPARE(ShownText(widget), QString::fromUtf8(control.text));
            else
                QVERIFY2(!widget->property("pixmap").value<QPixmap>().isNull(), qPrintable(where));
            // A label's text, the program's own or a value from outside, is never markup.
            if (const auto *label = qobject_cast<const QLabel *>(widget); label && !picture)
                QCOMPARE(label->textFormat(), Qt::PlainText);
            // Controls without an id can be reached only by index. For the others both lookups are
            // compared by address: TemplateOf must return the template's own entry and not a copy,
            // and an id used twice in one dialog would fail here for one of its controls.
            if (control.id != kNoControlId) {
                QCOMPARE(controls.Find(control.id), widget);
                QCOMPARE(controls.TemplateOf(control.id), &control);
            }
            if (TakesFocus(control.kind)) {
                QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(where));
                // Strong focus means that both Tab and a click reach the control, and NextTabStop
                // relies on the Tab part of it.
                QCOMPARE(widget->focusPolicy(), Qt::StrongFocus);
                // The Tab key follows the template's order.
                if (previousFocus)
                    QCOMPARE(NextTabStop(previousFocus, host.get()), widget);
                // Remembered across labels and frames, so each focusable control is compared with
                // the last focusable one before it. The first has no predecessor and is not
                // compared.
                previousFocus = widget;
            }
        }
    }

    void labelsSitOnTheMiddleOfTheFieldsBesideThem_data()
    {
        everyTemplateBuildsEveryControlInItsPlace_data();
    }

    // A label in front of an edit box, a check box or a radio button on its row has its line of
    // text on the middle of that control, to within a pixel or two, as built.
    void labelsSitOnTheMiddleOfTheFieldsBesideThem()
    {
        QFETCH(int, id);
        const DialogTemplate &dialog = *FindDialogTemplate(id);
        const auto host = HostFor(dialog);
        const DialogControls controls = BuildDialog(dialog, *host);
        const auto &all = controls.All();
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
            const ControlTemplate &label = *all[i].control;
            const ControlTemplate &field = *all[i + 1].control;
            if (label.kind != ControlKind::Label
                || (field.kind != ControlKind::EditBox && field.kind != ControlKind::RadioButton
                    && field.kind != ControlKind::CheckBox)
                || label.x >= field.x || label.y + label.height <= field.y
                || label.y >= field.y + field.height)
                continue;
            const QWidget &shown = *all[i].widget;
            const int textMiddle = shown.y() + QFontMetrics(shown.font()).height() / 2;
            const int fieldMiddle = all[i + 1].widget->geometry().center().y();
            QVERIFY2(std::abs(textMiddle - fieldMiddle) <= 2,
                qPrintable(QStringLiteral("\"%1\": %2 against %3")
                               .arg(QString::fromUtf8(label.text))
                               .arg(textMiddle)
                               .arg(fieldMiddle)));
        }
    }

    void theProxyDialogsButtonsStandBelowItsFrame()
    {
        const DialogTemplate &dialog = *FindDialogTemplate(kIddProxy);
        const ControlTemplate *frame = nullptr;
        for (const ControlTemplate &control : dialog.controls) {
            if (control.kind == ControlKind::GroupFrame)
                frame = &control;
        }
        QVERIFY(frame);
        for (const ControlTemplate &control : dialog.controls) {
            if (control.id == kIdOk || control.id == kIdCancel)
                QVERIFY(control.y >= frame->y + frame->height);
        }
    }

    void controlsGrowForTheirTextWhereNothingStandsInTheWay()
    {
        // Every label is 10 units wide, far too narrow for its text.
        using namespace ControlStyle;
        // The entries are addressed by index below. Label 1 has box 2 to its right in the same
        // row, label 4 lies inside frame 3, and label 5 ends at 150 + 10 = 160 units, exactly the
        // width of the window. Entry 6 is an edit box that is too low, and label 7, at 40 units,
        // already has the room it needs.
        const ControlTemplate controls[] = {
            {kNoControlId, ControlKind::Label, "Free to grow:", 5, 5, 10, 8},
            {kNoControlId, ControlKind::Label, "Blocked by the box:", 5, 20, 10, 8},
            {1001, ControlKind::EditBox, "", 20, 20, 40, 14, kBorder},
            {kNoControlId, ControlKind::GroupFrame, "", 0, 40, 60, 20},
            {kNoControlId, ControlKind::Label, "Held in by its frame:", 5, 45, 10, 8},
            {kNoControlId, ControlKind::Label, "Beyond the window's edge", 150, 70, 10, 8},
            {1002, ControlKind::EditBox, "", 5, 70, 10, 8, kBorder},
            {kNoControlId, ControlKind::Label, "Fits", 5, 90, 40, 8},
        };
        const DialogTemplate dialog {
            4000, "", 0, 0, 160, 100, "MS Sans Serif", 8, DialogStyle::kChild, controls};
        QWidget host;
        const DialogControls built = BuildDialog(dialog, host);
        const DialogUnits units = DialogUnitsOf(dialog);
        // Access is by index because the labels have no id to look up.
        const auto widget = [&](std::size_t index) { return built.All()[index].widget; };
        const auto label = [&](std::size_t index) { return qobject_cast<QLabel *>(widget(index)); };

        // The free label takes the full width its text asks for and, as the next check shows,
        // keeps its top left corner.
        QCOMPARE(label(0)->width(), label(0)->sizeHint().width());
        QCOMPARE(label(0)->pos(), units.Rect(5, 5, 10, 8).topLeft());
        // A blocked label is not widened part of the way: label 1 ends at 15 units and the box
        // begins at 20, yet it keeps its 10 units.
        for (const std::size_t blocked : {1, 4, 5})
            QCOMPARE(label(blocked)->width(), units.X(10));
        // Neither the box in the way nor the frame moved or grew.
        QCOMPARE(widget(2)->geometry(), units.Rect(20, 20, 40, 14));
        QCOMPARE(widget(3)->geometry(), units.Rect(0, 40, 60, 20));
        // A label whose text fits keeps the template's size.
        QCOMPARE(label(7)->geometry(), units.Rect(5, 90, 40, 8));
        // A one-line edit box too low for a line of its font grows downwards.
        QVERIFY(widget(6)->minimumSizeHint().height() > units.Y(8));
        // The box takes exactly the least height the widget asks for, and no more.
        QCOMPARE(widget(6)->height(), widget(6)->minimumSizeHint().height());
    }

    void theFormHasItsControlsOfTheRightKinds()
    {
        QWidget host;
        const DialogControls controls = BuildDialog(kIddForm, host);
        QCOMPARE(controls.Control<QPushButton>(kIdOk).text(), QStringLiteral("OK"));
        QVERIFY(controls.Control<QPushButton>(kIdOk).isDefault());
        QCOMPARE(
            controls.Control<QPushButton>(kIdCancel).text(), QStringLiteral("Reschedule / Cancel"));
        QCOMPARE(controls.Control<QCheckBox>(kIdcNow).text(), QStringLiteral(" Now"));
        QCOMPARE(
            controls.Control<QPushButton>(kIdcClearReport).text(), QStringLiteral("Clear\nReport"));
        QCOMPARE(controls.Control<QLabel>(kIdcBytes).text(), QString());
        controls.Control<QListWidget>(kIdcReport);
        for (const int id : {kIdcAddress, kIdcHour, kIdcMinute, kIdcRetries})
            controls.Control<QLineEdit>(id);
        // AM and PM form one choice, AM first.
        QButtonGroup &amPm = controls.RadioGroup(kIdcAm);
        QCOMPARE(amPm.buttons().size(), 2);
        QCOMPARE(amPm.buttons()[0], &controls.Control<QRadioButton>(kIdcAm));
        QCOMPARE(amPm.buttons()[1], &controls.Control<QRadioButton>(kIdcPm));
    }

    void editBoxesAreNamedByTheLabelInFrontOfThem()
    {
        QWidget host;
        const DialogControls controls = BuildDialog(kIddForm, host);
        auto &address = controls.Control<QLineEdit>(kIdcAddress);
        // The name comes from the label's text without its closing colon: "Download Address:"
        // becomes "Download Address".
        QCOMPARE(address.accessibleName(), QStringLiteral("Download Address"));
        const QLabel *addressLabel = nullptr;
        // Searches the built controls for the label by its text; the pointer stays null if there
        // is none, which the check after the loop reports before the buddy is read.
        for (const auto &[control, widget] : controls.All()) {
            if (QString::fromUtf8(control->text) == QStringLiteral("Download Address:"))
                addressLabel = qobject_cast<QLabel *>(widget);
        }
        QVERIFY(addressLabel);
        QCOMPARE(addressLabel->buddy(), &address);
        QCOMPARE(controls.Control<QLineEdit>(kIdcRetries).accessibleName(),
            QStringLiteral("Number of retries"));
        QCOMPARE(controls.Control<QListWidget>(kIdcReport).accessibleName(),
            QStringLiteral("Progress Report"));
        QCOMPARE(controls.Control<QLabel>(kIdcBytes).accessibleName(),
            QStringLiteral("Bytes received for current download"));
        QCOMPARE(controls.Control<QLineEdit>(kIdcHour).accessibleName(),
            QStringLiteral("Later at, hour"));
        // The button shows its words with an empty line between them, "Clear\n\nReport"; in the
        // accessible name the two line breaks have become a single space.
        QCOMPARE(controls.Control<QPushButton>(kIdcClearReport).accessibleName(),
            QStringLiteral("Clear Report"));
    }

    void theAddressBookAndSettingsDialogsNameEveryBoxAndMaskThePassword()
    {
        struct Case
        {
            int dialog;
            int id;
            const char *name;
        };
        const Case cases[] = {
            {kIddAddressPage, kIdcUrlList, "Addresses"},
            {kIddAddressEntry, kIdcUrlEdit, "URL"},
            {kIddConnection, kIdcEntries, "Dial-up connection"},
            {kIddConnection, kIdcUserName, "User Name"},
            {kIddConnection, kIdcPassword, "Password"},
            {kIddProxy, kIdcHttpProxy, "HTTP proxy address"},
            {kIddProxy, kIdcHttpProxyPort, "HTTP proxy port"},
            {kIddProxy, kIdcFtpProxy, "FTP proxy address"},
            {kIddProxy, kIdcFtpProxyPort, "FTP proxy port"},
        };
        for (const auto &[dialog, id, name] : cases) {
            // Each row gets its own host, so a dialog that appears in several rows is built anew
            // each time and no controls pile up in one window.
            QDialog host;
            const DialogControls controls = BuildDialog(dialog, host);
            QCOMPARE(controls.Find(id)->accessibleName(), QString::fromUtf8(name));
        }
        QDialog host;
        const DialogControls controls = BuildDialog(kIddConnection, host);
        // Password mode hides what is typed; the user name beside it must stay readable.
        QCOMPARE(controls.Control<QLineEdit>(kIdcPassword).echoMode(), QLineEdit::Password);
        QCOMPARE(controls.Control<QLineEdit>(kIdcUserName).echoMode(), QLineEdit::Normal);
        // With sorting on, the list would move rows out of the order in which they are added.
        QVERIFY(!controls.Control<QListWidget>(kIdcEntries).isSortingEnabled());
        controls.Control<QCheckBox>(kIdcDirectConnection);
        // No button of an address-book page is a default button.
        QWidget page;
        const DialogControls pageControls = BuildDialog(kIddAddressPage, page);
        for (const int button : {kIdcAdd, kIdcModify, kIdcDelete, kIdcSend, kIdcDone})
            QVERIFY(!pageControls.Control<QPushButton>(button).isDefault());
    }

    void enterInAnEditBoxOfTheFormPressesTheDefaultButton()
    {
        // The host is a plain widget on purpose of the check: Qt passes Enter on to a default
        // button only in a QDialog, so here the built form has to do it.
        QWidget host;
        const DialogControls controls = BuildDialog(kIddForm, host);
        int pressed = 0;
        connect(
            &controls.Control<QPushButton>(kIdOk), &QPushButton::clicked, this, [&] { ++pressed; });
        host.show();
        auto &hour = controls.Control<QLineEdit>(kIdcHour);
        hour.setFocus();
        QTest::keyClick(&hour, Qt::Key_Return);
        // Exactly one click: a key handled both by the edit box and by the form would count twice.
        QCOMPARE(pressed, 1);
    }

    void lookingUpAMissingIdOrAnotherKindFindsNothing()
    {
        QWidget host;
        const DialogControls controls = BuildDialog(kIddForm, host);
        QCOMPARE(controls.Find(4242), nullptr);
        // Lookup is the forgiving counterpart of Control: it returns null both for an unknown id
        // and for a control of another class, where Control would end the program.
        QCOMPARE(controls.Lookup<QLineEdit>(4242), nullptr);
        QCOMPARE(controls.Lookup<QLineEdit>(kIdcReport), nullptr);
        QVERIFY(controls.Lookup<QListWidget>(kIdcReport));
    }

    void askingForAMissingIdOrAnotherKindStopsTheProgram_data()
    {
        // The first column is handed to the child process and selects the branch in RunFatalCase;
        // the second is text that must appear in the child's error output.
        QTest::addColumn<QString>("fatalCase");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing id") << "missing"
                                    << "Dialog 130 has no control 4242";
        QTest::newRow("wrong kind") << "kind"
                                    << "Dialog 130: control 1011 is a QListWidget";
    }

    void askingForAMissingIdOrAnotherKindStopsTheProgram()
    {
        QFETCH(QString, fatalCase);
        QFETCH(QString, message);
        // The failing lookup ends the whole process, so it has to happen in a child; here it would
        // take the remaining tests with it.
        QProcess child;
        // The child gets a copy of this process's environment plus one variable, so it finds the
        // same display and library settings.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFatalCaseVariable), fatalCase);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        // The child must end abnormally. A normal exit, whatever its code, would mean that the
        // lookup had returned.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(
            QString::fromUtf8(child.readAllStandardError()).contains(message), qPrintable(message));
    }

    void theMenuBarHasItsCommands()
    {
        QMenuBar bar;
        std::vector<int> chosen;
        const auto actions = BuildMenuBar(kMenuMainFrame, bar, [&](int c) { chosen.push_back(c); });
        const QList<QAction *> top = bar.actions();
        QCOMPARE(top.size(), 9);
        QCOMPARE(top[0]->text(), QStringLiteral("&Settings"));
        QCOMPARE(top[1]->text(), QStringLiteral("&Proxy"));
        QCOMPARE(top[2]->text(), QStringLiteral("&Logins"));
        QCOMPARE(top[3]->text(), QStringLiteral("&Download List"));
        QCOMPARE(top[4]->text(), QStringLiteral("Last &Night"));
        QCOMPARE(top[5]->text(), QStringLiteral("&Copied Links"));
        QCOMPARE(top[6]->text(), QStringLiteral("Save &In"));
        QCOMPARE(top[7]->text(), QStringLiteral("&Quit"));
        QCOMPARE(top[8]->text(), QStringLiteral("&Help"));
        for (int index = 0; index < 8; ++index)
            QVERIFY(!top[index]->menu());
        const QList<QAction *> help = top[8]->menu()->actions();
        QCOMPARE(help.size(), 3);
        QCOMPARE(help[0]->text(), QStringLiteral("&Help"));
        QVERIFY(help[1]->isSeparator());
        QCOMPARE(help[2]->text(), QStringLiteral("&About Dawnfetch"));
        for (int index = 0; index < 8; ++index)
            top[index]->trigger();
        help[0]->trigger();
        help[2]->trigger();
        QCOMPARE(chosen,
            (std::vector<int> {kIdCmdSettings, kIdCmdProxy, kIdCmdLogins, kIdCmdDownloadList,
                kIdCmdLastNight, kIdCmdCopiedLinks, kIdCmdSaveIn, kIdCmdAppExit, kIdCmdHelp,
                kIdCmdAbout}));
        QCOMPARE(actions.size(), 10u);
    }

    void keysOfCommandsNobodyHandlesStayUnbound()
    {
        QWidget window;
        // The first callback tells whether a command has a handler. With false for every command
        // nothing is bound, and the returned count is 0.
        const int none = InstallAccelerators(
            kAcceleratorsMainFrame, window, [](int) { return false; }, [](int) {});
        QCOMPARE(none, 0);
        int given = 0;
        // The count is of bound keys, not of commands: one handled command gives two here.
        const int copies = InstallAccelerators(
            kAcceleratorsMainFrame, window, [](int c) { return c == kIdCmdEditCopy; },
            [&](int) { ++given; });
        QCOMPARE(copies, 2); // Ctrl+C and Ctrl+Ins
    }

    void theStringTableHoldsTheProgramsTexts()
    {
        QCOMPARE(ResourceString(kIdsAppTitle), std::string("Dawnfetch"));
        QCOMPARE(ResourceString(kIdsIdleMessage), std::string("Ready"));
        QCOMPARE(ResourceString(kIdsClipboardTitle), std::string("Dawnfetch \u2013 Clipboard"));
        QCOMPARE(ResourceString(kIdsSocketsInitFailed),
            std::string("Windows sockets initialization failed."));
        QCOMPARE(ResourceStringPart(kIdsDocumentType, 0), std::string("Dawnfetch"));
        QCOMPARE(ResourceStringPart(kIdsDocumentType, 2), std::string("Nimb"));
        QCOMPARE(ResourceStringPart(kIdsDocumentType, 5), std::string("Nimb.Document"));
        QCOMPARE(ResourceStringPart(kIdsDocumentType, 6), std::string("Nimb Document"));
        QCOMPARE(ResourceStringPart(kIdsDocumentType, 7), std::string());
        QCOMPARE(FindResourceString(4242), nullptr);
    }
};

// A child run of this program that asks for a control it must not find, and so stops.
static int RunFatalCase(int argc, char *argv[], const QByteArray &fatalCase)
{
    // Widgets need an application object first, and `main` has not made one on this path.
    QApplication application(argc, argv);
    QWidget host;
    const DialogControls controls = BuildDialog(kIddForm, host);
    // Any value other than "missing" takes the second branch, which asks for the report list as a
    // line edit.
    if (fatalCase == "missing")
        controls.Control<QLineEdit>(4242);
    else
        controls.Control<QLineEdit>(kIdcReport);
    // Reached only if the lookup came back; the normal exit then fails the parent's check for a
    // crash.
    return 0;
}

// Written out in place of QTEST_MAIN because the variable has to be read before any test runs.
int main(int argc, char *argv[])
{
    const QByteArray fatalCase = qgetenv(kFatalCaseVariable);
    // Decided before the application object below is made, since RunFatalCase creates its own and
    // a process may have only one. It also keeps the child from running the tests and starting
    // children in turn.
    if (!fatalCase.isEmpty())
        return RunFatalCase(argc, argv, fatalCase);
    QApplication application(argc, argv);
    TemplateBuildTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TemplateBuildTest.moc"
