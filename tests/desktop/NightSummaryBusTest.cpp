// The night's summary against python-dbusmock's notification daemon on a private bus: the
// notification as the service's capabilities allow it, its actions taken (the files shown
// through a mocked file manager, the failed downloads back in the list, the Last Night window),
// a night of real downloads from nginx written to its file, and the summary of a night that
// ended with a power off shown at the next start.

#include "app/DownloadListWindow.h"
#include "app/LastNightWindow.h"
#include "app/NightSettingsArea.h"
#include "desktop/DesktopNotifications.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/NightLog.h"
#include "schedule/ThreadWorkerStarter.h"
#include "tests/app/FormFixture.h"
#include "tests/desktop/PrivateBus.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/TestFiles.h"
#include "transfer/DownloadWorker.h"
#include "transfer/WorkerEnvironment.h"

#include <QCheckBox>
#include <QDBusArgument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// Drives the download form and its desktop notifications against mocked D-Bus services and checks
// what arrives there and what lands in the nights folder. SummaryFixture owns the bus, the mocked
// daemon, the notifications and the form, and joins them through the form's services. A test
// either plays the worker, setting flags in the document between calls of OnTick, or lets worker
// threads download for real. It then reads the recorded Notify calls, sends an action back as a
// signal and looks at the result. The clock is set by hand, so file names and times in the
// expected texts are exact.
const QString kNotificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kFileManagerName = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// Monday 4 January 2027.
constexpr std::int64_t kDay = 20822;

// Only a success gets a path and a size, so totals and file selections built from these entries
// draw on successes alone. One success and one failure give "1 of 2 downloads done, 1.0 MB".
NightDownload Download(JobOutcome outcome, const std::string &name, const std::string &reason = {})
{
    NightDownload download;
    download.outcome = outcome;
    download.name = name;
    download.host = "host";
    download.address = "http://host/" + name;
    download.reason = reason;
    if (outcome == JobOutcome::Succeeded) {
        download.path = "/home/me/Desktop/" + name;
        download.bytes = 1'000'000;
    }
    return download;
}

// The space in the first name makes the file URL need escaping, and the failed entry has no path
// to select.
NightSummary TwoDoneOneFailed()
{
    NightSummary summary;
    summary.Add(Download(JobOutcome::Succeeded, "a b.iso"));
    summary.Add(Download(JobOutcome::Succeeded, "c.zip"));
    summary.Add(Download(JobOutcome::Failed, "missing.zip", "Not Found"));
    return summary;
}

// A file that cannot be opened gives an empty string, so a comparison with the expected text fails
// instead of throwing.
std::string FileText(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A session bus with the notification daemon, given its capabilities, and the notifications
// that speak to it; a form whose nights are kept in its home's state folder.
struct SummaryFixture
{
    // The capabilities are one string separated by spaces, placed inside the JSON parameters of
    // the mock, so a quote or backslash in them would break the JSON.
    explicit SummaryFixture(const std::string &capabilities = "body actions persistence")
        : notifier(std::make_unique<BusMock>(sessionBus, "notification_daemon", kNotificationsName,
            kNotificationsPath, false, "{\"capabilities\": \"" + capabilities + "\"}"))
    {
        // Ten minutes past six and two more is the end time that the written night shows as "Ended
        // at 6:12 AM" where a test leaves the clock alone.
        form.clock.Set(kDay, 6, 12);
    }

    // Starts from the form's own services and replaces the ones that would reach the desktop or
    // the night files. The callbacks hold this fixture's address, so a view made with them must
    // not outlive the fixture.
    FormServices Services()
    {
        FormServices services = form.Services();
        services.listChanged = [this](bool waiting) { listWaiting << waiting; };
        services.nightsFolder = NightLog::FolderUnder(form.home.File(".local/state"));
        services.desktop.tellNightSummary =
            [this](const NightSummary &summary, const std::string &folder,
                std::function<void()> showLastNight, std::function<void()> retryFailed) {
                // Both callbacks have the same type, so nothing but their order here ties the
                // click to the window and the retry to the list; swapped, they would still
                // compile.
                notifications.ShowNightSummary(
                    summary, folder, {std::move(showLastNight), std::move(retryFailed)});
            };
        return services;
    }

    // The new view is built before the assignment destroys an old one. A test that plays a restart
    // therefore resets form.view first, or two views would share the same document and folder for
    // a moment.
    CDownView &MakeView()
    {
        form.view = std::make_unique<CDownView>(Services());
        form.view->OnInitialUpdate();
        return *form.view;
    }

    // Each entry is the argument list of one Notify call, oldest first. The tests read index 0 for
    // the program's name, 2 for the icon, 3 for the title, 4 for the body, 5 for the actions and 6
    // for the hints.
    QList<QVariantList> Notifications() const
    {
        return notifier->MethodCalls(QStringLiteral("Notify"));
    }

    // Takes an action of the newest notification, once its id has come back.
    void Invoke(const QString &action)
    {
        // The mock records the call before its reply is handled here. Running the event loop for a
        // moment lets the reply bring the id; an action sent earlier would name an id the receiver
        // does not know yet.
        QTest::qWait(50);
        // The id is taken from the number of calls so far: after one notification the signal
        // carries id 1. This holds as long as the daemon counts from 1 and each call gets a new
        // id. The cast to uint matches the "u" in the signature.
        notifier->EmitSignal(kNotificationsName, QStringLiteral("ActionInvoked"),
            QStringLiteral("us"), {uint(Notifications().size()), action});
    }

    // The same folder that Services gives the form, so the tests look where the form writes.
    std::string NightsFolder() const
    {
        return NightLog::FolderUnder(form.home.File(".local/state"));
    }

    // Members are built in this order and destroyed in reverse: the bus must be up before the mock
    // and the notifications connect to it, and must still be there when they go.
    PrivateBus sessionBus;
    std::unique_ptr<BusMock> notifier;
    QStringList openedFolders;
    // What the form told the autostart entry, oldest first.
    QList<bool> listWaiting;
    // Speaks over a connection of its own. Opening a folder is merely recorded, so a test can
    // check the fallback without starting a program.
    DesktopNotifications notifications {
        sessionBus.NewConnection(), [this](const QString &folder) { openedFolders << folder; }};
    // Declared last, so that the form and the view it holds are destroyed before the notifications
    // that the view's services call.
    FormFixture form;
};

// Came means the program ends while the countdown still runs, CalledOff that the user cancels it,
// and Refused that it runs out with nothing to turn the power off.
enum class PowerOff { Came, CalledOff, Refused };

} // namespace

// Lets the enum be a column of test data. The macro specializes a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(PowerOff)

class NightSummaryBusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The night's times are read in UTC, as the test's clock gives them.
        setenv("TZ", "UTC", 1);
        // Makes the C library take up the changed TZ; local time conversions might otherwise keep
        // the zone read earlier.
        tzset();
    }

    // No worker runs here: the test ends each download by changing the document's flags, and the
    // ticks that follow record the result and bring up the next entry.
    void theStopTimeEndsTheNightWithItsSummary()
    {
        SummaryFixture fixture;
        FormFixture &form = fixture.form;
        // Monday 4 January 2027, 6:59 AM UTC.
        form.clock.Set(kDay, 6, 59);
        // Must name the same moment as the day, hour and minute above: 20822 days of 86,400
        // seconds are 1,799,020,800, and 6:59 adds 25,140.
        form.clock.m_utcSeconds = 1'799'045'940;
        CDownView &view = fixture.MakeView();
        view.OnOpenDownloadList();
        const auto *night = view.ListWindow()->findChild<NightSettingsArea *>();
        QVERIFY(night);
        const DialogControls &controls = night->Controls();
        controls.Control<QCheckBox>(kIdcNightStop).setChecked(true);
        controls.Control<QLineEdit>(kIdcNightStopHour).setText(QStringLiteral("7"));
        controls.Control<QLineEdit>(kIdcNightStopMinute).setText(QStringLiteral("00"));
        controls.Control<QRadioButton>(kIdcNightStopAm).setChecked(true);
        // The stop time goes in through the window's own controls, so reading and checking the
        // fields is tested too; an empty message list afterwards shows that 7:00 AM was accepted.
        controls.Control<QPushButton>(kIdcNightApply).click();
        QVERIFY(form.messages.shown.empty());
        view.List().AddAfterPrevious(
            {"http://host/one.zip", "http://host/two.zip", "http://host/three.zip"});
        view.OnTick();
        form.doc.m_bRunning = 0; // one.zip is done
        view.OnTick();
        view.OnTick();
        form.doc.m_bAttemptFailed = 1; // two.zip fails
        // Makes the failure final, so the ticks below move on to three.zip instead of trying
        // two.zip again.
        form.doc.m_bNoRetry = 1;
        view.OnTick();
        view.OnTick();
        QCOMPARE(form.doc.m_strFileName, std::string("three.zip"));
        QCOMPARE(form.doc.m_bRunning.load(), 1);

        // 7:00 AM: three.zip goes back to waiting, and the night ends.
        form.clock.Set(kDay, 7, 0);
        // Sixty seconds on, in step with the clock's new minute.
        form.clock.m_utcSeconds = 1'799'046'000;
        view.OnTick();
        QVERIFY(!view.List().List().Loaded());
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        // three.zip went back to waiting and is not counted, hence 2 and not 3. No data was
        // transferred, so the size is 0 bytes, and two.zip failed without a reason, so no
        // parentheses follow its name.
        QCOMPARE(fixture.Notifications().constFirst()[4].toString(),
            QStringLiteral("Overnight: 1 of 2 downloads done, 0 bytes; 1 failed: two.zip"));
        const std::string text = FileText(fixture.NightsFolder() + "/2027-01-04.txt");
        QVERIFY2(text.starts_with("Ended at 7:00 AM\n"), text.c_str());
        // Takes the last line with its newline. Starting at size - 2 skips the final newline: in
        // "a\nb\n" the search from 2 finds 1, and the text from 2 is "b\n". The check above has
        // already ruled out an empty text, for which size - 2 would wrap around.
        const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
        QVERIFY2(
            last.starts_with("Stopped at 7:00 AM: ") && last.find("three.zip") != std::string::npos,
            last.c_str());
    }

    void theSummaryOffersWhatTheServiceTakes_data()
    {
        QTest::addColumn<QString>("capabilities");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("resident");
        // Actions travel as one flat list of key and label in turn, so these six strings are three
        // buttons.
        const QStringList all {QStringLiteral("default"), QStringLiteral("Last Night"),
            QStringLiteral("show-files"), QStringLiteral("Show Files"),
            QStringLiteral("retry-failed"), QStringLiteral("Retry Failed")};
        QTest::newRow("actions and persistence, a failure")
            << QStringLiteral("body actions persistence") << true << all << true;
        // The first four strings are two whole pairs, which leaves out Retry Failed when there is
        // nothing to retry.
        QTest::newRow("actions and persistence, nothing failed")
            << QStringLiteral("body actions persistence") << false << all.mid(0, 4) << true;
        QTest::newRow("actions without persistence")
            << QStringLiteral("body actions") << true << all << false;
        // The two capabilities act independently: without actions the list is empty, yet the
        // resident hint is still sent.
        QTest::newRow("persistence without actions")
            << QStringLiteral("body persistence") << true << QStringList() << true;
        QTest::newRow("neither") << QStringLiteral("body") << true << QStringList() << false;
    }

    void theSummaryOffersWhatTheServiceTakes()
    {
        QFETCH(QString, capabilities);
        QFETCH(bool, failed);
        QFETCH(QStringList, actions);
        QFETCH(bool, resident);
        SummaryFixture fixture(capabilities.toStdString());
        NightSummary summary;
        summary.Add(Download(JobOutcome::Succeeded, "big.iso"));
        if (failed)
            summary.Add(Download(JobOutcome::Failed, "missing.zip", "Not Found"));
        // The callbacks stay empty because this test looks at what is offered and takes no action.
        fixture.notifications.ShowNightSummary(summary, "/home/me/Desktop/", {});

        QTRY_COMPARE(fixture.Notifications().size(), 1);
        const QVariantList notify = fixture.Notifications().constFirst();
        QCOMPARE(notify[0].toString(), QStringLiteral("Dawnfetch"));
        QCOMPARE(notify[2].toString(), QStringLiteral("com.orrinsoftware.dawnfetch"));
        QCOMPARE(notify[3].toString(), QStringLiteral("Last Night"));
        // The noun follows the total, "1 of 1 download" but "1 of 2 downloads", and a known reason
        // stands in parentheses after the failed name.
        QCOMPARE(notify[4].toString(),
            failed ? QStringLiteral("Overnight: 1 of 2 downloads done, 1.0 MB; 1 failed: "
                                    "missing.zip (Not Found)")
                   : QStringLiteral("Overnight: 1 of 1 download done, 1.0 MB"));
        QCOMPARE(qdbus_cast<QStringList>(notify[5]), actions);
        const QVariantMap hints = qdbus_cast<QVariantMap>(notify[6]);
        // One failure is enough for the error category, even beside a success.
        QCOMPARE(hints.value(QStringLiteral("category")).toString(),
            failed ? QStringLiteral("transfer.error") : QStringLiteral("transfer.complete"));
        // Without persistence the hint must be missing altogether, not sent as false.
        QCOMPARE(hints.contains(QStringLiteral("resident")), resident);
        if (resident)
            QCOMPARE(hints.value(QStringLiteral("resident")).toBool(), true);
    }

    void showFilesSelectsTheNightsFilesOrOpensTheFolder_data()
    {
        QTest::addColumn<bool>("fileManager");
        QTest::addColumn<bool>("anyDone");
        QTest::newRow("a file manager") << true << true;
        QTest::newRow("no file manager") << false << true;
        QTest::newRow("nothing done") << true << false;
    }

    void showFilesSelectsTheNightsFilesOrOpensTheFolder()
    {
        QFETCH(bool, fileManager);
        QFETCH(bool, anyDone);
        SummaryFixture fixture;
        std::unique_ptr<BusMock> files;
        // Without this mock nothing in the test owns the file manager's name, so the call to it
        // fails and the folder is opened instead. Being declared after the fixture, the mock is
        // gone before the bus.
        if (fileManager) {
            files = std::make_unique<BusMock>(
                fixture.sessionBus, kFileManagerName, kFileManagerPath, kFileManagerName);
            files->AddMethod(QStringLiteral("ShowItems"), QStringLiteral("ass"));
        }
        NightSummary summary = TwoDoneOneFailed();
        if (!anyDone) {
            summary = {};
            summary.Add(Download(JobOutcome::Failed, "missing.zip", "Not Found"));
        }
        fixture.notifications.ShowNightSummary(summary, "/home/me/Desktop", {});
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        fixture.Invoke(QStringLiteral("show-files"));

        if (fileManager && anyDone) {
            QTRY_COMPARE(files->MethodCalls(QStringLiteral("ShowItems")).size(), 1);
            // The first argument of the first call is the list of file URLs. The space in "a
            // b.iso" arrives as %20, and missing.zip is absent because it has no path.
            QCOMPARE(qdbus_cast<QStringList>(files->MethodCalls(QStringLiteral("ShowItems"))[0][0]),
                (QStringList {QStringLiteral("file:///home/me/Desktop/a%20b.iso"),
                    QStringLiteral("file:///home/me/Desktop/c.zip")}));
            // Gives a mistaken opening of the folder time to show up before the list is checked to
            // be empty.
            QTest::qWait(50);
            QCOMPARE(fixture.openedFolders, QStringList());
        } else {
            QTRY_COMPARE(fixture.openedFolders, QStringList {QStringLiteral("/home/me/Desktop")});
        }
    }

    void aNightOfASuccessAFailureAndACancelIsWrittenAndItsActionsWork()
    {
        // Runs the whole chain with real transfers: one file exists on the server, one does not,
        // and one is set for a later time and canceled while it waits.
        NginxServer nginx;
        const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
        WriteTestFile(nginx.RootDir() / "good.bin", 400'000, 7);

        SummaryFixture fixture;
        BusMock files(fixture.sessionBus, kFileManagerName, kFileManagerPath, kFileManagerName);
        files.AddMethod(QStringLiteral("ShowItems"), QStringLiteral("ass"));
        FormFixture &form = fixture.form;
        form.settings->WriteString("Dawnfetch", "isDialUp", "NO");
        // The workers' function holds a reference to this, so it is declared before them and
        // outlives them.
        WorkerEnvironment environment {*form.settings, form.remoteAccess, {}};
        ThreadWorkerStarter workers(
            [&environment](WorkerParam *param) { DownloadWorker(param, environment); });
        FormServices services = fixture.Services();
        // Shares the form's document, settings and clock but starts real threads. Of the fixture's
        // services just the exit request, the nights folder and the desktop calls are carried
        // over, so listWaiting records nothing in this test.
        FormServices real {form.doc, *form.settings, form.report, form.messages, workers,
            form.remoteAccess, form.clock};
        real.requestExit = services.requestExit;
        real.nightsFolder = services.nightsFolder;
        real.desktop = services.desktop;
        // A local view instead of form.view: as the last of these objects declared, it is
        // destroyed before the workers and services it refers to.
        CDownView view(real);
        view.OnInitialUpdate();

        view.List().AddAfterPrevious({base + "good.bin", base + "missing.zip"});
        JobFormValues later;
        later.m_strAddressText = base + "later.zip";
        later.m_strHourText = "7";
        later.m_strMinuteText = "00";
        later.m_nAmPm = kAmPmAm;
        QVERIFY(view.List().AddEntry(later));
        // The third waits in the form for 7:00 AM; the user cancels it.
        QTRY_VERIFY_WITH_TIMEOUT(
            view.List().List().Loaded() == std::optional<std::size_t>(2) && form.doc.m_bWaiting,
            30000);
        view.OnCancelJob();
        QTRY_VERIFY_WITH_TIMEOUT(!view.List().List().Loaded(), 10000);
        QVERIFY(workers.WaitForAll(5s));

        // A canceled entry counts in the total, so one success, one failure and one cancel make 3.
        // The 400,000 bytes of good.bin appear as 400 kB.
        const std::string line = "Overnight: 1 of 3 downloads done, 400 kB; 1 failed: missing.zip "
                                 "(Not Found); 1 canceled: later.zip";
        QCOMPARE(FileText(fixture.NightsFolder() + "/2027-01-04.txt"),
            "Ended at 6:12 AM\n" + line
                + "\n\n"
                  "good.bin from 127.0.0.1: done, 400 kB in 0 seconds, not verified\n"
                  "missing.zip from 127.0.0.1: failed after 0 seconds: Not Found\n"
                  "later.zip from 127.0.0.1: canceled before it started\n");
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        QCOMPARE(fixture.Notifications().constFirst()[4].toString(), QString::fromStdString(line));

        // Show Files: the night's file, selected.
        fixture.Invoke(QStringLiteral("show-files"));
        QTRY_COMPARE(files.MethodCalls(QStringLiteral("ShowItems")).size(), 1);
        QCOMPARE(qdbus_cast<QStringList>(files.MethodCalls(QStringLiteral("ShowItems"))[0][0]),
            QStringList {QStringLiteral("file://")
                + QString::fromStdString(form.home.Path() + "/Desktop/good.bin")});

        // A click: the Last Night window, with the night's file.
        fixture.Invoke(QStringLiteral("default"));
        // The pointer is tested first because the window may not exist until the action has been
        // handled.
        QTRY_VERIFY(view.LastNight() && view.LastNight()->isVisible());
        QVERIFY(view.LastNight()->Text().startsWith(
            QStringLiteral("2027-01-04\n\nEnded at 6:12 AM\n") + QString::fromStdString(line)));
        const auto &box = view.LastNight()->Controls().Control<QPlainTextEdit>(kIdcLastNightText);
        QVERIFY(box.isReadOnly());
        QCOMPARE(box.accessibleName(), QStringLiteral("Last Night"));

        // Retry Failed: missing.zip is in the list again, and runs.
        const std::size_t before = view.List().List().entries.size();
        fixture.Invoke(QStringLiteral("retry-failed"));
        QTRY_COMPARE(view.List().List().entries.size(), before + 1);
        QCOMPARE(view.List().List().entries.back().address, base + "missing.zip");
        QTRY_VERIFY_WITH_TIMEOUT(!view.List().List().Loaded(), 10000);
        // The server still has no such file, so the retry ends in the same failure, which shows
        // that it was really tried.
        QCOMPARE(view.List().List().entries.back().state, EntryState::Failed);
        QVERIFY(workers.WaitForAll(5s));
    }

    void aNightEndedWithAPowerOffIsSummedUpAtTheNextStart_data()
    {
        QTest::addColumn<PowerOff>("powerOff");
        QTest::newRow("the power off came") << PowerOff::Came;
        QTest::newRow("the power off called off") << PowerOff::CalledOff;
        // The form has no power service: the countdown's end says so in the report.
        QTest::newRow("the power off refused") << PowerOff::Refused;
    }

    void aNightEndedWithAPowerOffIsSummedUpAtTheNextStart()
    {
        QFETCH(PowerOff, powerOff);
        SummaryFixture fixture;
        FormFixture &form = fixture.form;
        // This file beside the night's text marks a summary kept back for the next start; its
        // presence or absence is what the checks below follow.
        const std::string held = fixture.NightsFolder() + "/2027-01-04.held";
        {
            CDownView &view = fixture.MakeView();
            // "When the list is done: Power off", set in the list window.
            view.OnOpenDownloadList();
            const auto *night = view.ListWindow()->findChild<NightSettingsArea *>();
            QVERIFY(night);
            night->Controls().Control<QRadioButton>(kIdcNightPowerOff).setChecked(true);
            night->Controls().Control<QPushButton>(kIdcNightApply).click();
            QCOMPARE(view.List().List().night.whenDone, WhenDone::PowerOff);
            QCOMPARE(view.List().AddAfterPrevious({"http://host/one.zip", "http://host/two.zip"}),
                std::size_t(2));
            // For each entry one tick starts it, clearing the flag ends it as done, and the second
            // tick records that. After two rounds the list is finished and the countdown begins.
            for (int entry = 0; entry < 2; ++entry) {
                view.OnTick();
                form.doc.m_bRunning = 0;
                view.OnTick();
            }
            QVERIFY(!view.List().List().Loaded());
            QVERIFY(view.CountdownRunning());
            QVERIFY(std::filesystem::exists(fixture.NightsFolder() + "/2027-01-04.txt"));
            QVERIFY(std::filesystem::exists(held));
            // Nothing should arrive, so there is no event to wait for; the pause gives a mistaken
            // notification time to be recorded.
            QTest::qWait(100);
            QCOMPARE(fixture.Notifications().size(), 0);
            if (powerOff == PowerOff::CalledOff)
                view.OnCancelCountdown();
            if (powerOff == PowerOff::Refused)
                form.clock.Advance(61s); // the countdown's timer runs it out
            // With the computer staying on, the summary is shown at once and the held file goes,
            // so the next start has nothing to repeat.
            if (powerOff != PowerOff::Came) {
                QTRY_COMPARE(fixture.Notifications().size(), 1);
                QVERIFY(!view.CountdownRunning());
                QVERIFY(!std::filesystem::exists(held));
            }
            // A summary held for the next start keeps the autostart entry.
            QCOMPARE(fixture.listWaiting.constLast(), powerOff == PowerOff::Came);
            // The computer goes off: the program ends with it.
            form.view.reset();
        }
        // The next start: the summary once, at the start or when the power off did not come.
        fixture.MakeView();
        // The pause lets a wrongly repeated summary arrive, so a count of 1 means exactly once:
        // from this start if the power off came, from before it otherwise.
        QTest::qWait(100);
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        QCOMPARE(fixture.Notifications().constLast()[4].toString(),
            QStringLiteral("Overnight: 2 of 2 downloads done, 0 bytes"));
        QVERIFY(!std::filesystem::exists(held));
        QCOMPARE(fixture.listWaiting.constLast(), false);
    }
};

// Supplies main with the application object and event loop that the widgets and D-Bus calls need.
// The moc file is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(NightSummaryBusTest)
#include "NightSummaryBusTest.moc"
