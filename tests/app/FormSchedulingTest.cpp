// The scheduling form running a job through the scheduling core: OK, Cancel and the tick, with
// the test playing the worker and the clock.

#include "app/ListBoxReport.h"
#include "res/ResourceIds.h"
#include "schedule/PowerService.h"
#include "tests/app/FormFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <thread>

class FormSchedulingTest : public QObject
{
    Q_OBJECT

private:
    template<typename T> static T &Control(CDownView &view, int id)
    {
        return view.Controls().Control<T>(id);
    }

    static void Type(CDownView &view, int id, const QString &text)
    {
        Control<QLineEdit>(view, id).setText(text);
    }

    static QStringList ReportLines(CDownView &view)
    {
        QStringList lines;
        const auto &list = Control<QListWidget>(view, kIdcReport);
        for (int row = 0; row < list.count(); ++row)
            lines << list.item(row)->text();
        return lines;
    }

    static bool JobBoxesEnabled(CDownView &view)
    {
        for (const int id :
            {kIdcAddress, kIdcHour, kIdcMinute, kIdcAm, kIdcPm, kIdcNow, kIdcRetries}) {
            if (!view.Controls().Control<QWidget>(id).isEnabled())
                return false;
        }
        return true;
    }

private slots:
    void okWithNeitherNowNorAStartTimeIsRefused()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Control<QPushButton>(view, kIdOk).click();

        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral("Please tick \"Now\" or enter a start time.")});
        QCOMPARE(fixture.doc.m_bWaiting.load(), 0);
        QVERIFY(!view.Host().IsTimerRunning());
        QVERIFY(JobBoxesEnabled(view));
        QCOMPARE(
            Control<QLineEdit>(view, kIdcAddress).text(), QStringLiteral("http://host/file.zip"));
    }

    void aTyped12AmSchedulesForMidnight()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Type(view, kIdcHour, QStringLiteral("12"));
        Control<QPushButton>(view, kIdOk).click();

        QCOMPARE(fixture.doc.m_bWaiting.load(), 1);
        QCOMPARE(fixture.doc.m_nStartHour, 0);
        QCOMPARE(fixture.doc.m_nStartMinute, 0);
        QCOMPARE(fixture.doc.m_nAttemptLimit.load(), 4u);
        QVERIFY(view.Host().IsTimerRunning());
        QVERIFY(!JobBoxesEnabled(view));
        // Not yet midnight: nothing starts.
        fixture.clock.Set(23, 59);
        view.OnTick();
        QVERIFY(fixture.workers.m_started.empty());
        fixture.clock.Set(0, 0);
        view.OnTick();
        QCOMPARE(fixture.workers.m_started.size(), std::size_t(1));
    }

    void theHourFollowsTheAmPmChoice_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<int>("button"); // kIdcAm or kIdcPm
        QTest::addColumn<int>("stored");
        QTest::newRow("12 AM is midnight") << "12" << kIdcAm << 0;
        QTest::newRow("12 PM is noon") << "12" << kIdcPm << 12;
        QTest::newRow("1 PM") << "1" << kIdcPm << 13;
        QTest::newRow("13 AM stays") << "13" << kIdcAm << 13;
        QTest::newRow("11 PM") << "11" << kIdcPm << 23;
    }

    void theHourFollowsTheAmPmChoice()
    {
        QFETCH(QString, hour);
        QFETCH(int, button);
        QFETCH(int, stored);
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Type(view, kIdcHour, hour);
        Control<QRadioButton>(view, button).setChecked(true);
        view.OnAcceptJob();
        QCOMPARE(fixture.doc.m_nStartHour, stored);
    }

    void aStartTimeNoClockShowsIsRefusedAndNothingIsScheduled_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<int>("button");
        QTest::newRow("13 PM would be 25") << "13"
                                           << "00" << kIdcPm;
        QTest::newRow("a minute of 75") << "11"
                                        << "75" << kIdcAm;
        QTest::newRow("hour 24") << "24"
                                 << "" << kIdcAm;
    }

    void aStartTimeNoClockShowsIsRefusedAndNothingIsScheduled()
    {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(int, button);
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Type(view, kIdcHour, hour);
        Type(view, kIdcMinute, minute);
        Control<QRadioButton>(view, button).setChecked(true);
        Control<QPushButton>(view, kIdOk).click();
        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral("There is no such start time. Please enter an hour from 0 "
                                        "to 23 (at most 12 with PM) and a minute from 0 to 59.")});
        QCOMPARE(fixture.messages.shown.front().owner, view.window());
        QVERIFY(!view.Host().IsTimerRunning());
        QVERIFY(JobBoxesEnabled(view));
        QCOMPARE(fixture.doc.m_bWaiting.load(), 0);
        // The boxes keep what was typed, to be mended.
        QCOMPARE(Control<QLineEdit>(view, kIdcHour).text(), hour);
    }

    void theAmPmChoiceIsLockedWithTheJob()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Type(view, kIdcHour, QStringLiteral("11"));
        Type(view, kIdcMinute, QStringLiteral("59"));
        auto &am = Control<QRadioButton>(view, kIdcAm);
        auto &pm = Control<QRadioButton>(view, kIdcPm);
        pm.setChecked(true);
        Control<QPushButton>(view, kIdOk).click();
        QCOMPARE(fixture.doc.m_nStartHour, 23);

        // A click on AM while the job waits changes nothing the form shows.
        QVERIFY(!am.isEnabled());
        QVERIFY(!pm.isEnabled());
        QTest::mouseClick(&am, Qt::LeftButton);
        QTest::keyClick(&pm, Qt::Key_Up);
        QVERIFY(pm.isChecked());
        QVERIFY(!am.isChecked());
        QCOMPARE(fixture.doc.m_nStartHour, 23);

        // The job ends: the choice is free again, and still the job's.
        view.OnCancelJob();
        view.OnTick();
        QVERIFY(JobBoxesEnabled(view));
        QVERIFY(pm.isChecked());
        QTest::mouseClick(&am, Qt::LeftButton);
        QVERIFY(am.isChecked());
    }

    void okWhileBusyIsRefused()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Type(view, kIdcHour, QStringLiteral("2"));
        view.OnAcceptJob();
        view.OnAcceptJob();
        fixture.doc.m_bRunning = 1;
        fixture.doc.m_bWaiting = 0;
        view.OnAcceptJob();
        QCOMPARE(fixture.messages.Texts(),
            (QStringList {QStringLiteral("Already waiting for download"),
                QStringLiteral("Download in progress")}));
    }

    void aRefusedAddressLeavesTheBoxesEnabledAndNoTimer()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("gopher://host/file.zip"));
        Type(view, kIdcHour, QStringLiteral("2"));
        view.OnAcceptJob();
        QCOMPARE(
            fixture.messages.Texts(), QStringList {QStringLiteral("Protocol is not supported.")});
        QVERIFY(!view.Host().IsTimerRunning());
        QVERIFY(JobBoxesEnabled(view));
        QCOMPARE(fixture.doc.m_bWaiting.load(), 0);
    }

    void cancelWithNoJobOnlyAddsItsLine()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Control<QPushButton>(view, kIdCancel).click();
        QCOMPARE(ReportLines(view), QStringList {QStringLiteral("Download canceled.")});
        QVERIFY(!view.Host().IsTimerRunning());
        QVERIFY(fixture.messages.shown.empty());
    }

    void aSuccessfulJobEndsWithItsLineAndNoQuestion()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Control<QCheckBox>(view, kIdcNow).setChecked(true);
        view.OnAcceptJob();
        view.OnTick();
        QCOMPARE(fixture.workers.m_started.size(), std::size_t(1));
        // The worker fetched the file.
        fixture.doc.m_nBytesReceived = 1234567;
        fixture.doc.m_bRunning = 0;
        view.OnTick();
        QCOMPARE(ReportLines(view),
            QStringList {QStringLiteral(
                "Successful download of file.zip from host. You will find it on your Desktop")});
        QCOMPARE(view.Controls().Control<QLabel>(kIdcBytes).text(), QStringLiteral("1,234,567"));
        QVERIFY(!view.Host().IsTimerRunning());
        QVERIFY(JobBoxesEnabled(view));
        QVERIFY(fixture.messages.shown.empty());
    }

    // The "Save In" setting as it stands when the job's first attempt starts (at the OK, for a
    // job " Now"); changed while the job runs, it waits for the next job.
    void aJobSavesInTheFolderTheSettingNamesAsItStarts()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        const std::string desktop = fixture.home.Path() + "/Desktop/";
        QCOMPARE(std::string(fixture.doc.GetDesktopDir()), desktop);
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Control<QCheckBox>(view, kIdcNow).setChecked(true);
        fixture.settings->WriteString("Settings", "SaveIn", "Downloads");
        view.OnAcceptJob();
        view.OnTick();
        const std::string downloads = fixture.home.Path() + "/Downloads/";
        QCOMPARE(std::string(fixture.doc.GetDesktopDir()), downloads);
        fixture.settings->WriteString("Settings", "SaveIn", "Desktop");
        fixture.doc.m_bRunning = 0;
        view.OnTick();
        QCOMPARE(ReportLines(view),
            QStringList {QStringLiteral(
                "Successful download of file.zip from host. You will find it in Downloads")});
        QCOMPARE(std::string(fixture.doc.GetDesktopDir()), downloads);
    }

    void failedAttemptsAreRetriedThenTheAddressIsSavedOnYes()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Type(view, kIdcRetries, QStringLiteral("2"));
        Control<QCheckBox>(view, kIdcNow).setChecked(true);
        view.OnAcceptJob();
        view.OnTick();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            QCOMPARE(fixture.workers.m_started.size(), std::size_t(attempt));
            QCOMPARE(fixture.workers.m_started.back().nDelaySeconds, attempt == 1 ? 0 : 60);
            fixture.doc.m_bAttemptFailed = 1; // the worker's failure
            view.OnTick();
        }
        QCOMPARE(ReportLines(view),
            (QStringList {
                QStringLiteral("file.zip from host failed. Waiting 60 seconds for #1 retry"),
                QStringLiteral("file.zip from host failed. Waiting 60 seconds for #2 retry"),
                QStringLiteral("Failed to download file.zip from host")}));
        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral(
                "Download failed. Would you like to save this address in the Clipboard?")});
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "FailedURL0"),
            std::string("http://host/file.zip"));
        QVERIFY(JobBoxesEnabled(view));
        QVERIFY(!view.Host().IsTimerRunning());
    }

    void aWorkersLineArrivesWhileTheQuestionIsOpen()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
        Type(view, kIdcRetries, QStringLiteral("0"));
        Control<QCheckBox>(view, kIdcNow).setChecked(true);
        view.OnAcceptJob();
        view.OnTick();
        fixture.doc.m_bAttemptFailed = 1;
        // While the question is open, a late line comes from another thread.
        fixture.messages.answer = [&](const FakeMessageBoxes::Shown &) {
            std::thread late([&] { fixture.report.AddReportLine("late line"); });
            while (ReportLines(view).size() < 2)
                QCoreApplication::processEvents();
            late.join();
            return MessageAnswer::No;
        };
        view.OnTick();
        QCOMPARE(ReportLines(view),
            (QStringList {QStringLiteral("Failed to download file.zip from host"),
                QStringLiteral("late line")}));
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "FailedURL0"), std::string());
    }

    // "When the download is done": taken by the job accepted with it, the form back to "Do
    // nothing" at once, the countdown in the message pane after the success, and its Cancel.
    void theWhenDoneChoiceAppliesOnceAndItsCountdownCanBeCancelled()
    {
        struct RecordingPower final : PowerService
        {
            std::optional<bool> MayDo(WhenDone) override { return true; }
            bool Do(WhenDone action) override
            {
                done.push_back(action);
                return true;
            }
            std::vector<WhenDone> done;
        } power;
        FormFixture fixture;
        FormServices services = fixture.Services();
        services.desktop.power = &power;
        QStringList countdowns;
        services.desktop.tellCountdown = [&](const std::string &text, std::function<void()>) {
            countdowns << QString::fromStdString(text);
        };
        fixture.view = std::make_unique<CDownView>(services);
        CDownView &view = *fixture.view;
        view.OnInitialUpdate();
        QStringList panes;
        connect(&view, &CDownView::StatusTextChanged, [&](const QString &text) { panes << text; });
        QList<bool> shown;
        connect(&view, &CDownView::CountdownShown, [&](bool on) { shown << on; });

        for (const bool cancel : {true, false}) {
            Type(view, kIdcAddress, QStringLiteral("http://host/file.zip"));
            Control<QCheckBox>(view, kIdcNow).setChecked(true);
            Control<QRadioButton>(view, kIdcThenSuspend).setChecked(true);
            Control<QPushButton>(view, kIdOk).click();
            QVERIFY(Control<QRadioButton>(view, kIdcThenNothing).isChecked());
            QVERIFY(!Control<QRadioButton>(view, kIdcThenSuspend).isEnabled());
            view.OnTick();
            fixture.doc.m_bRunning = 0;
            view.OnTick();
            QVERIFY(view.CountdownRunning());
            QVERIFY(Control<QRadioButton>(view, kIdcThenSuspend).isEnabled());
            QCOMPARE(panes.last(), QStringLiteral("Suspending the computer in 60 seconds"));
            QCOMPARE(countdowns.last(), QStringLiteral("Suspending the computer in 60 seconds"));
            QCOMPARE(shown.last(), true);
            if (cancel) {
                view.OnCancelCountdown();
                QVERIFY(power.done.empty());
            } else {
                fixture.clock.Advance(std::chrono::seconds(60));
                QTRY_VERIFY(!view.CountdownRunning());
                QCOMPARE(power.done, std::vector<WhenDone> {WhenDone::Suspend});
            }
            QCOMPARE(shown.last(), false);
            QCOMPARE(countdowns.last(), QString());
            QVERIFY(!view.CountdownRunning());
        }
        // The next job, with the form as it is, puts nothing away.
        Control<QPushButton>(view, kIdOk).click();
        view.OnTick();
        fixture.doc.m_bRunning = 0;
        view.OnTick();
        QVERIFY(!view.CountdownRunning());
    }
};

QTEST_MAIN(FormSchedulingTest)
#include "FormSchedulingTest.moc"
