// The night's settings under the download list's rows, and what the status bar says is armed:
// the list's night and its choice, and the form's own job's choice after OK.
#include "app/CMainFrame.h"
#include "app/DownloadListWindow.h"
#include "app/NightSettingsArea.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "settings/SettingsKeys.h"
#include "tests/app/FormFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

// Drives the night settings area inside a real main frame and checks what reaches the list, the
// settings and the status bar. NightFixture opens the download list window under a fixed clock,
// finds the area in it and lets a test fill its boxes by control id. A test then applies the area,
// or accepts a job in the main form, and reads back the kept night, the stored rates and the armed
// text. Message boxes are recorded, so a refused input shows up as one more entry there.
struct NightFixture
{
    NightFixture()
    {
        // Sunday 3 January 2027, 10 PM, in UTC.
        form.clock.Set(20'821, 22, 0);
        // The same moment in epoch seconds: 20,821 days * 86,400 + 22 * 3,600 = 1,799,013,600.
        // Change it together with the line above, or local time and UTC time disagree.
        form.clock.m_utcSeconds = 1'799'013'600;
        frame = std::make_unique<CMainFrame>(
            *form.settings, form.messages, [](int) {}, nullptr);
        frame->Create(form.Services());
        frame->View()->OnInitialUpdate();
        frame->View()->OnOpenDownloadList();
        // findChild gives null when the window holds no such area, so the first test checks the
        // pointer before using it.
        area = frame->View()->ListWindow()->findChild<NightSettingsArea *>();
    }
    CDownView &View() const { return *frame->View(); }
    const DialogControls &Controls() const { return area->Controls(); }
    void Type(int id, const QString &text) const
    {
        Controls().Control<QLineEdit>(id).setText(text);
    }
    void Check(int id, bool on = true) const
    {
        // Goes through the common base of check boxes and radio buttons. setChecked emits toggled
        // but not clicked.
        Controls().Control<QAbstractButton>(id).setChecked(on);
    }
    QString Armed() const { return frame->ArmedPane()->text(); }

    // Declared before the frame, which refers to these settings and messages: members are
    // destroyed in reverse order, so the frame goes first.
    FormFixture form;
    std::unique_ptr<CMainFrame> frame;
    // Not owned: it belongs to the list window's object tree.
    NightSettingsArea *area = nullptr;
};

} // namespace

class NightSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The fixture's clock is set in UTC, so local time must be UTC too, whatever the machine's
        // zone. tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
    }

    void theAreaSitsUnderTheListAndEveryControlIsReachable()
    {
        NightFixture fixture;
        QVERIFY(fixture.area);
        DownloadListWindow &window = *fixture.View().ListWindow();
        const QWidget &rows = window.Controls().Control<QWidget>(kIdcListRows);
        // QRect::bottom() is the last pixel row inside the rectangle: rows from 0 with a height of
        // 100 end at 99, and an area right beneath starts at 100.
        QVERIFY(fixture.area->geometry().top() >= rows.geometry().bottom());
        QVERIFY(window.height() >= fixture.area->geometry().bottom());
        for (const auto &[control, widget] : fixture.Controls().All()) {
            if (control->kind == ControlKind::Label || control->kind == ControlKind::GroupFrame)
                continue;
            // Labels and frames are skipped above because they take no input; the rest must be
            // reachable with Tab and have a name for a screen reader. The control's text tells
            // which one failed.
            QVERIFY2(widget->focusPolicy() & Qt::TabFocus, control->text);
            QVERIFY2(!widget->accessibleName().isEmpty(), control->text);
        }
        // As kept: "Now", no stop, nothing after, no limits.
        QVERIFY(fixture.Controls().Control<QRadioButton>(kIdcNightStartNow).isChecked());
        QVERIFY(!fixture.Controls().Control<QCheckBox>(kIdcNightStop).isChecked());
        // The stop time's hour cannot be edited while the stop box is unchecked.
        QVERIFY(!fixture.Controls().Control<QLineEdit>(kIdcNightStopHour).isEnabled());
        QCOMPARE(fixture.Controls().Control<QLineEdit>(kIdcNightRate).text(), QStringLiteral("0"));
    }

    void setNightKeepsTheNightTheRatesAndTheSwitchAndTheStatusBarSaysIt()
    {
        NightFixture fixture;
        fixture.Check(kIdcNightStartAt);
        fixture.Type(kIdcNightStartHour, QStringLiteral("1"));
        fixture.Type(kIdcNightStartMinute, QStringLiteral("00"));
        fixture.Check(kIdcNightStartAm);
        fixture.Check(kIdcNightStop);
        fixture.Type(kIdcNightStopHour, QStringLiteral("7"));
        fixture.Type(kIdcNightStopMinute, QStringLiteral("00"));
        fixture.Check(kIdcNightStopAm);
        fixture.Check(kIdcNightSuspend);
        fixture.Type(kIdcNightRate, QStringLiteral("2048"));
        fixture.Type(kIdcDayRate, QStringLiteral("100"));
        fixture.Check(kIdcAllowMetered);
        // Clicks the real button, so its connection to the area is tested too; an empty message
        // list then means the input was accepted.
        fixture.Controls().Control<QPushButton>(kIdcNightApply).click();
        QVERIFY(fixture.form.messages.shown.empty());

        const ListNight &night = fixture.View().List().List().night;
        // The night is kept in the list itself, while the two rates and the metered switch go to
        // the settings as text.
        QCOMPARE(night, (ListNight {ClockTime {1, 0}, ClockTime {7, 0}, WhenDone::Suspend}));
        using namespace SettingsKeys;
        QCOMPARE(fixture.form.settings->ReadString(kSectionSettings, kNightRate), "2048");
        QCOMPARE(fixture.form.settings->ReadString(kSectionSettings, kDayRate), "100");
        QCOMPARE(fixture.form.settings->ReadString(kSectionSettings, kAllowMetered), "YES");

        // Nothing to run, nothing armed; an entry waits for 1:00 AM.
        QCOMPARE(fixture.Armed(), QString());
        QCOMPARE(fixture.View().List().AddAfterPrevious({"http://host/setup.iso"}), 1u);
        // The tick brings the status bar up to date. The clock stands at 10:00 PM, three hours
        // before the start, so the entry must still be waiting.
        fixture.View().OnTick();
        QCOMPARE(fixture.Armed(),
            QStringLiteral(
                "The list starts at 1:00 AM and stops at 7:00 AM; Suspend when it is done"));
        QCOMPARE(fixture.View().List().List().entries[0].state, EntryState::Waiting);

        // A window made afresh shows the night as kept.
        NightSettingsArea again(
            {fixture.View().List(), *fixture.form.settings, fixture.form.messages}, nullptr);
        // This second area shares just the list and the settings with the first, so what it shows
        // was read back from them and not from the first area's boxes.
        QVERIFY(again.Controls().Control<QRadioButton>(kIdcNightStartAt).isChecked());
        QCOMPARE(
            again.Controls().Control<QLineEdit>(kIdcNightStopHour).text(), QStringLiteral("7"));
        QVERIFY(again.Controls().Control<QRadioButton>(kIdcNightSuspend).isChecked());
    }

    // Each row names one box and the bad text that replaces its content after a start time of 1:30
    // has been typed.
    void aTimeNoClockShowsOrARateThatIsNoNumberKeepsNothing_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("hour 25") << kIdcNightStartHour << QStringLiteral("25");
        QTest::newRow("minute 60") << kIdcNightStartMinute << QStringLiteral("60");
        QTest::newRow("empty hour") << kIdcNightStartHour << QString();
        QTest::newRow("rate with letters") << kIdcNightRate << QStringLiteral("2M");
        QTest::newRow("negative rate") << kIdcDayRate << QStringLiteral("-5");
    }
    void aTimeNoClockShowsOrARateThatIsNoNumberKeepsNothing()
    {
        QFETCH(int, box);
        QFETCH(QString, text);
        NightFixture fixture;
        fixture.Check(kIdcNightStartAt);
        fixture.Type(kIdcNightStartHour, QStringLiteral("1"));
        fixture.Type(kIdcNightStartMinute, QStringLiteral("30"));
        fixture.Type(box, text);
        // Called directly, not through the button, to see the result: false, with exactly one
        // message.
        QVERIFY(!fixture.area->OnApply());
        QCOMPARE(fixture.form.messages.shown.size(), std::size_t(1));
        QVERIFY(!fixture.View().List().List().night.IsSet());
        // Checked in every row: a bad day rate must not let the night rate through, just as a bad
        // rate must not let the valid 1:30 start through above.
        QVERIFY(fixture.form.settings
                    ->ReadString(SettingsKeys::kSectionSettings, SettingsKeys::kNightRate)
                    .empty());
    }

    void theFormsOwnChoiceStaysInTheStatusBarWhileItsJobIsArmed()
    {
        NightFixture fixture;
        const DialogControls &controls = fixture.View().Controls();
        controls.Control<QLineEdit>(kIdcAddress).setText(QStringLiteral("http://host/setup.zip"));
        controls.Control<QLineEdit>(kIdcHour).setText(QStringLiteral("11"));
        controls.Control<QLineEdit>(kIdcMinute).setText(QStringLiteral("30"));
        // 11:30 PM is 90 minutes after the fixture's 10:00 PM, so the accepted job stays armed
        // instead of starting.
        controls.Control<QRadioButton>(kIdcPm).setChecked(true);
        controls.Control<QRadioButton>(kIdcThenSuspend).setChecked(true);
        fixture.View().OnAcceptJob();
        // The form goes back to "Do nothing" for the next job; the bar keeps this one's.
        QVERIFY(controls.Control<QRadioButton>(kIdcThenNothing).isChecked());
        QCOMPARE(fixture.Armed(), QStringLiteral("Suspend when the download is done"));
        // Cancelling drops the armed job, and with it the choice shown in the bar; the list has no
        // night here that could leave a text behind.
        fixture.View().OnCancelJob();
        fixture.View().OnTick();
        QCOMPARE(fixture.Armed(), QString());
    }
};

// Supplies main() and the application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(NightSettingsTest)
#include "NightSettingsTest.moc"
