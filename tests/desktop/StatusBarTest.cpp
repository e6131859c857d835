// The main window's message pane while a job waits, downloads, waits for a retry and ends,
// driven by the test's clock, with the test playing the worker.

#include "app/CMainFrame.h"
#include "res/ResourceIds.h"
#include "tests/app/FormFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Holds a real main frame wired to the clock, settings, message boxes and services of a
// FormFixture. A test fills in the form with Accept, writes into the document what a worker would
// report, calls Tick and reads Pane. None of the helpers waits for real time.
struct FrameFixture
{
    FrameFixture()
    {
        // Day 4, 2:00 in the morning, set before the frame exists. The rows of
        // aWaitingJobSaysUntilWhen rest on this hour: 1:59 AM has just passed, 2:30 AM is still to
        // come.
        form.clock.Set(4, 2, 0);
        frame = std::make_unique<CMainFrame>(
            *form.settings, form.messages, [](int) {}, nullptr);
        frame->Create(form.Services());
        frame->View()->OnInitialUpdate();
    }

    CDownView &View() const { return *frame->View(); }
    QString Pane() const { return frame->StatusPane(0)->text(); }

    // Fills in the form and presses OK by calling the handler directly. amPm is the id of the
    // radio button to check, kIdcAm or kIdcPm, not a flag. The retries field is left alone, so a
    // test can set it beforehand.
    void Accept(const QString &hour, const QString &minute, int amPm, bool now = false)
    {
        const DialogControls &controls = View().Controls();
        controls.Control<QLineEdit>(kIdcAddress).setText(QStringLiteral("http://host/setup.zip"));
        controls.Control<QLineEdit>(kIdcHour).setText(hour);
        controls.Control<QLineEdit>(kIdcMinute).setText(minute);
        controls.Control<QRadioButton>(amPm).setChecked(true);
        controls.Control<QCheckBox>(kIdcNow).setChecked(now);
        View().OnAcceptJob();
    }

    // One tick, a second after the last.
    void Tick(std::chrono::milliseconds after = 1s)
    {
        // The clock moves before the handler runs, so OnTick already sees the later time.
        form.clock.Advance(after);
        View().OnTick();
    }

    // Starts a " Now" job's first attempt, which begins at the OK without waiting for a tick.
    void StartNow()
    {
        // A job that starts now needs no hour or minute, so both stay empty; kIdcAm is passed just
        // because Accept has to check one of the two buttons.
        Accept(QString(), QString(), kIdcAm, true);
        QCOMPARE(form.workers.m_started.size(), std::size_t(1));
    }

    // Declared before frame, so it is destroyed after it: the frame is built on this object's
    // settings, messages and services.
    FormFixture form;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Each run builds its own FrameFixture, so no clock or job state passes
// from one to the next.
class StatusBarTest : public QObject
{
    Q_OBJECT

private slots:
    void aWaitingJobSaysUntilWhen_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<int>("amPm");
        QTest::addColumn<QString>("text");
        QTest::newRow("later today")
            << "2"
            << "30" << kIdcAm << QStringLiteral("Waiting to start at 2:30 AM");
        // The current minute still counts as today: at 2:00 a start at 2:00 gets no "tomorrow",
        // while 1:59 in the next row does.
        QTest::newRow("this minute")
            << "2"
            << "0" << kIdcAm << QStringLiteral("Waiting to start at 2:00 AM");
        QTest::newRow("passed today")
            << "1"
            << "59" << kIdcAm << QStringLiteral("Waiting to start at 1:59 AM tomorrow");
        // 12 AM is hour 0, which is two hours gone at 2:00, hence tomorrow. 12 PM in the next row
        // is hour 12, still ahead today.
        QTest::newRow("midnight") << "12"
                                  << "0" << kIdcAm
                                  << QStringLiteral("Waiting to start at 12:00 AM tomorrow");
        QTest::newRow("noon") << "12"
                              << "0" << kIdcPm << QStringLiteral("Waiting to start at 12:00 PM");
        QTest::newRow("13 PM") << "1"
                               << "0" << kIdcPm << QStringLiteral("Waiting to start at 1:00 PM");
    }

    void aWaitingJobSaysUntilWhen()
    {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(int, amPm);
        QFETCH(QString, text);
        FrameFixture fixture;
        QCOMPARE(fixture.Pane(), QStringLiteral("Ready"));
        fixture.Accept(hour, minute, amPm);
        QCOMPARE(fixture.Pane(), text);
    }

    void aNameWithMarkupShowsAsItsText()
    {
        FrameFixture fixture;
        const DialogControls &controls = fixture.View().Controls();
        // The name holds no slash, so all that follows the host is the file name the pane has to
        // show.
        controls.Control<QLineEdit>(kIdcAddress)
            .setText(QStringLiteral("http://host/<font size=7 color=red>big<img src=x.png>.zip"));
        controls.Control<QCheckBox>(kIdcNow).setChecked(true);
        fixture.View().OnAcceptJob();
        fixture.Tick();
        QCOMPARE(fixture.Pane(),
            QStringLiteral(
                "Downloading <font size=7 color=red>big<img src=x.png>.zip: connecting"));
        // Every pane of the bar, the message pane, the armed pane and the indicators, shows its
        // text as text.
        const QList<QLabel *> panes = fixture.frame->statusBar()->findChildren<QLabel *>();
        // The count keeps the loop below from passing over an empty or incomplete list. A QLabel
        // left at its default format would guess from the text whether it is rich text.
        QCOMPARE(panes.size(), 5);
        for (const QLabel *pane : panes)
            QCOMPARE(pane->textFormat(), Qt::PlainText);
    }

    void tomorrowGoesAtMidnight()
    {
        FrameFixture fixture;
        // At 23:00 a 2:30 AM start falls on day 5, so the pane begins with "tomorrow".
        fixture.form.clock.Set(4, 23, 0);
        fixture.Accept(QStringLiteral("2"), QStringLiteral("30"), kIdcAm);
        QCOMPARE(fixture.Pane(), QStringLiteral("Waiting to start at 2:30 AM tomorrow"));
        // The job is untouched; only the date changes. The tick lands one second past midnight,
        // and the pane must work out the day afresh from the clock.
        fixture.form.clock.Set(5, 0, 0);
        fixture.Tick();
        QCOMPARE(fixture.Pane(), QStringLiteral("Waiting to start at 2:30 AM"));
        fixture.form.clock.Set(5, 2, 30);
        fixture.Tick();
        QCOMPARE(fixture.Pane(), QStringLiteral("Downloading setup.zip: connecting"));
    }

    void anAttemptWithAKnownSizeShowsItsShareRateAndTimeLeft()
    {
        FrameFixture fixture;
        fixture.StartNow();
        CNimbDoc &doc = fixture.form.doc;
        QCOMPARE(fixture.Pane(), QStringLiteral("Downloading setup.zip: connecting"));
        // Once the size is known, the pane leaves "connecting" even though no byte has arrived,
        // and shows 0% and a rate of 0.
        doc.m_nBytesExpected = 120'000'000;
        fixture.Tick();
        QCOMPARE(fixture.Pane(), QStringLiteral("Downloading setup.zip: 0% of 120 MB, 0 bytes/s"));
        // 900 kB a second from here on.
        for (int second = 1; second <= 60; ++second) {
            doc.m_nBytesReceived = second * 900'000;
            fixture.Tick();
        }
        // 66 MB to go take 73 seconds.
        QCOMPARE(fixture.Pane(),
            QStringLiteral("Downloading setup.zip: 45% of 120 MB, 900 kB/s, about 1 minute left"));
        // The rate is that of the last ten seconds: it follows a faster line within them.
        for (int second = 1; second <= 10; ++second) {
            // Ten ticks bring the count to 54 + 48 = 102 MB, which is 85% of 120 MB. The 18 MB
            // left at 4.8 MB/s take 3.75 seconds, shown as 4. An average over the whole attempt
            // would give a much lower rate.
            doc.m_nBytesReceived = 54'000'000 + second * 4'800'000;
            fixture.Tick();
        }
        QCOMPARE(fixture.Pane(),
            QStringLiteral("Downloading setup.zip: 85% of 120 MB, 4.8 MB/s, about 4 seconds left"));
        doc.m_nBytesReceived = 120'000'000;
        fixture.Tick();
        // The rate is left open here, as the last step is a jump of 18 MB. What matters is that a
        // complete count shows 100% and no time left.
        QVERIFY2(
            fixture.Pane().startsWith(QStringLiteral("Downloading setup.zip: 100% of 120 MB, "))
                && !fixture.Pane().contains(QStringLiteral("left")),
            qPrintable(fixture.Pane()));
    }

    void anAttemptOfUnknownSizeShowsItsCountAndRate()
    {
        FrameFixture fixture;
        fixture.StartNow();
        CNimbDoc &doc = fixture.form.doc;
        doc.m_nBytesReceived = 500;
        // Half a second into the attempt the pane shows the count alone, without a rate.
        fixture.Tick(500ms);
        QCOMPARE(fixture.Pane(), QStringLiteral("Downloading setup.zip: 500 bytes"));
        doc.m_nBytesReceived = 3'400'000;
        // Two seconds after the start, 3.4 MB make 1.7 MB/s. The rate is thus measured from the
        // start of the attempt, not from the 500-byte reading, which would give about 2.3 MB/s.
        fixture.Tick(1500ms);
        QCOMPARE(fixture.Pane(), QStringLiteral("Downloading setup.zip: 3.4 MB, 1.7 MB/s"));
    }

    void aRetryCountsDownToTheNextAttempt()
    {
        FrameFixture fixture;
        fixture.StartNow();
        CNimbDoc &doc = fixture.form.doc;
        doc.m_nBytesReceived = 2'000'000;
        doc.m_nBytesExpected = 8'000'000;
        fixture.Tick();
        doc.m_nBytesReceived = 0; // the new worker's count
        // Set once per failure. The tick that sees it must also use it up, or the ticks below
        // would report further retries instead of counting down.
        doc.m_bAttemptFailed = 1;
        fixture.Tick();
        // The second worker is started on the tick that sees the failure, before the 60 seconds
        // are counted down.
        QCOMPARE(fixture.form.workers.m_started.size(), std::size_t(2));
        QCOMPARE(fixture.Pane(), QStringLiteral("Retry #1 of setup.zip in 60 seconds"));
        // 60 - 44.5 leaves 15.5 seconds, shown as 16. The next tick leaves 0.9, shown as 1 with
        // the singular "second".
        fixture.Tick(44500ms);
        QCOMPARE(fixture.Pane(), QStringLiteral("Retry #1 of setup.zip in 16 seconds"));
        fixture.Tick(14600ms);
        QCOMPARE(fixture.Pane(), QStringLiteral("Retry #1 of setup.zip in 1 second"));
        // The wait is over: the new attempt has not yet said how large the file is.
        doc.m_nBytesExpected = -1;
        // 60.1 seconds after the failure, so the wait has run out.
        fixture.Tick();
        QCOMPARE(fixture.Pane(), QStringLiteral("Downloading setup.zip: connecting"));
        doc.m_bAttemptFailed = 1;
        fixture.Tick();
        QCOMPARE(fixture.Pane(), QStringLiteral("Retry #2 of setup.zip in 60 seconds"));
    }

    void theEndOfTheJobSaysReady_data()
    {
        QTest::addColumn<int>("end"); // 0 success, 1 final failure, 2 cancel while waiting
        QTest::newRow("success") << 0;
        QTest::newRow("final failure") << 1;
        QTest::newRow("cancel") << 2;
    }

    void theEndOfTheJobSaysReady()
    {
        QFETCH(int, end);
        FrameFixture fixture;
        QString paneAtTheQuestion;
        // Records the pane at the moment a message box is shown. If none appears, the string stays
        // empty and the last comparison fails.
        fixture.form.messages.answer = [&](const FakeMessageBoxes::Shown &) {
            paneAtTheQuestion = fixture.Pane();
            return MessageAnswer::No;
        };
        if (end == 2) {
            fixture.Accept(QStringLiteral("3"), QStringLiteral("0"), kIdcAm);
            // Cancelling resets the pane at once; the tick further down checks that it stays so.
            fixture.View().OnCancelJob();
            QCOMPARE(fixture.Pane(), QStringLiteral("Ready"));
        } else {
            // With no retries allowed, the first failure is the final one.
            fixture.View().Controls().Control<QLineEdit>(kIdcRetries).setText(QStringLiteral("0"));
            fixture.StartNow();
            fixture.form.doc.m_nBytesReceived = 1000;
            if (end == 0)
                fixture.form.doc.m_bRunning = 0;
            else
                fixture.form.doc.m_bAttemptFailed = 1;
        }
        fixture.Tick();
        QCOMPARE(fixture.Pane(), QStringLiteral("Ready"));
        QVERIFY(!fixture.View().Host().IsTimerRunning());
        // The question comes once the pane already says so.
        if (end != 0)
            QCOMPARE(paneAtTheQuestion, QStringLiteral("Ready"));
    }
};

// The test needs a QApplication for its widgets, which QTEST_MAIN creates. The moc include must
// follow the class, because a Q_OBJECT class defined in a .cpp file has its generated code
// compiled here.
QTEST_MAIN(StatusBarTest)
#include "StatusBarTest.moc"
