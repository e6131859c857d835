// The sleep lock and the desktop notifications of the window against python-dbusmock's logind and
// notification daemon, each on a private bus of the test's own, with the test playing the worker
// and the clock.

#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "desktop/DesktopNotifications.h"
#include "desktop/LogindSleepInhibitor.h"
#include "res/ResourceIds.h"
#include "tests/app/FormFixture.h"
#include "tests/desktop/PrivateBus.h"

#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The bus names and object paths under which the mocks are put on their private buses. EmitSignal
// also takes kNotificationsName as the interface of the signal, so one constant serves for both.
const QString kLogindName = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kNotificationsName = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kFileManagerName = QStringLiteral("org.freedesktop.FileManager1");
// The two reasons logind shows for the job that Accept enters: the first while it waits for 2:30
// AM, the second while it downloads. They are derived from the address and time in Accept, so a
// change there has to be made here too.
const QString kScheduledWhy = QStringLiteral("Download of file.zip scheduled for 2:30 AM");
const QString kDownloadingWhy = QStringLiteral("Downloading file.zip");

// The two buses with logind on the one that stands for the system bus and the notification
// daemon on the session bus, and a form whose sleep lock and notifications use them.
struct DesktopFixture
{
    // One minute before the 2:30 AM that Accept enters, so a scheduled job first has to wait. A
    // test starts it by setting the clock to 2:30 and ticking again.
    DesktopFixture() { form.clock.Set(2, 29); }

    // Builds the view on the form's usual services, with the desktop part replaced by this
    // fixture's sleep lock and notifications. It has to run before Accept and ReportLines, which
    // work on the view made here.
    CDownView &MakeView()
    {
        FormServices services = form.Services();
        // Both entries point at members of the fixture without owning them. That holds because
        // form, and with it the view, is declared last and so destroyed before them.
        services.desktop = {.sleepLock = &sleepLock,
            .tellJobEnded = std::bind_front(&DesktopNotifications::JobEnded, &notifications)};
        form.view = std::make_unique<CDownView>(services);
        form.view->OnInitialUpdate();
        return *form.view;
    }

    // Fills the form for a job at 2:30 AM (or now) and presses OK.
    void Accept(CDownView &view, const QString &retries, bool now = false)
    {
        view.Controls()
            .Control<QLineEdit>(kIdcAddress)
            .setText(QStringLiteral("http://host/file.zip"));
        view.Controls().Control<QLineEdit>(kIdcHour).setText(QStringLiteral("2"));
        // Together with the hour and the AM button this gives 2:30 AM, one minute after the
        // clock's 2:29. The time is filled in for a job that starts now as well, where the box
        // decides and the first tick starts the worker.
        view.Controls().Control<QLineEdit>(kIdcMinute).setText(QStringLiteral("30"));
        view.Controls().Control<QRadioButton>(kIdcAm).setChecked(true);
        view.Controls().Control<QLineEdit>(kIdcRetries).setText(retries);
        view.Controls().Control<QCheckBox>(kIdcNow).setChecked(now);
        view.OnAcceptJob();
    }

    // The reasons of the locks logind lists at this moment. Comparing the whole list also checks
    // the number of locks: while one is being exchanged for another, two reasons may show for a
    // short time, which is why some callers poll it.
    QStringList Whys() const
    {
        QStringList whys;
        for (const Inhibitor &inhibitor : ListInhibitors(*logind))
            whys << inhibitor.why;
        return whys;
    }

    // The report's rows from top to bottom, as the user sees them. Tests compare the whole list
    // where an extra line would be a failure too.
    QStringList ReportLines() const
    {
        QStringList lines;
        const auto &list = form.view->Controls().Control<QListWidget>(kIdcReport);
        for (int row = 0; row < list.count(); ++row)
            lines << list.item(row)->text();
        return lines;
    }

    // The arguments of each Notify call the daemon has recorded. A test may have dropped the
    // daemon with notifier.reset(), and then the list is empty instead of a null pointer being
    // followed.
    QList<QVariantList> Notifications() const
    {
        return notifier ? notifier->MethodCalls(QStringLiteral("Notify")) : QList<QVariantList>();
    }

    // The order of the members matters from here on. The buses come first because the mocks and
    // connections below are made from them, and since members are destroyed in reverse, the buses
    // also go last.
    PrivateBus systemBus;
    PrivateBus sessionBus;
    std::unique_ptr<BusMock> logind =
        std::make_unique<BusMock>(systemBus, "logind", kLogindName, kLogindPath, true);
    std::unique_ptr<BusMock> notifier = std::make_unique<BusMock>(
        sessionBus, "notification_daemon", kNotificationsName, kNotificationsPath, false);
    // The lock gets a way to open a connection, not a connection: the address is read when the
    // function is called. The function keeps a pointer to the fixture, which therefore must stay
    // where it was made.
    LogindSleepInhibitor sleepLock {
        [this] { return BusConnection::OpenAddress(systemBus.Address()); }};
    // Stands in for the desktop opening a folder: the callback below writes the folder here, so a
    // test can see what would have been opened. It is declared before notifications, whose
    // callback uses it.
    QStringList openedFolders;
    DesktopNotifications notifications {
        sessionBus.NewConnection(), [this](const QString &folder) { openedFolders << folder; }};
    // Last, so that it is destroyed first: its view still points at sleepLock and notifications.
    FormFixture form;
};

// The ways a job can end in the table below. The test turns each into what the worker or the user
// would do: clear m_bRunning, set m_bAttemptFailed with no retries left, or call OnCancelJob.
enum class End { Success, FinalFailure, Cancel };

} // namespace

// Lets QTest keep an End in a column and QFETCH read it back. The macro specializes a Qt template,
// so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(End)

class DesktopBusTest : public QObject
{
    Q_OBJECT

private slots:
    // A failure's notification names the reason its last attempt gave in the report; a cancel,
    // the user's own, is not notified (an empty summary).
    void aJobHoldsTheSleepLockFromOkToItsEndAndNotifiesIt_data()
    {
        QTest::addColumn<End>("end");
        // Lines the test puts in the report between the start and the end of the job, as the
        // worker would while it runs.
        QTest::addColumn<QStringList>("workerLines");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::newRow("success") << End::Success << QStringList()
                                 << QStringLiteral("Download complete")
                                 << QStringLiteral("Successful download of file.zip from host. "
                                                   "You will find it on your Desktop");
        // Two reasons were reported, and the body takes the later one. Of "file.zip from host:
        // Download error: Not Found" just "Not Found" is left: both the job's name and the words
        // "Download error: " are cut off.
        QTest::newRow("final failure, the server's refusal")
            << End::FinalFailure
            << QStringList {QStringLiteral("file.zip from host: Website is not responding"),
                   QStringLiteral("file.zip from host: Download error: Not Found")}
            << QStringLiteral("Download failed")
            << QStringLiteral("Failed to download file.zip from host: Not Found");
        // A line without "Download error: " gives its whole text after the job's name as the
        // reason.
        QTest::newRow("final failure, the worker's own reason")
            << End::FinalFailure
            << QStringList {QStringLiteral("file.zip from host: Website is not responding")}
            << QStringLiteral("Download failed")
            << QStringLiteral("Failed to download file.zip from host: Website is not responding");
        // The line belongs to other.zip, so it must not be taken as this job's reason. With no
        // reason found, the body ends after the host, without a colon.
        QTest::newRow("final failure, another file's reason only")
            << End::FinalFailure
            << QStringList {QStringLiteral("other.zip from host: Download error: Not Found")}
            << QStringLiteral("Download failed")
            << QStringLiteral("Failed to download file.zip from host");
        // The empty summary is what sends the test into its branch for a job that is not notified.
        QTest::newRow("cancel") << End::Cancel << QStringList() << QString() << QString();
    }

    // Follows one job from OK to its end and looks at logind after each step: one lock with the
    // scheduled reason, then one with the downloading reason, then none. After that it checks the
    // notification the daemon received, or that there was none.
    void aJobHoldsTheSleepLockFromOkToItsEndAndNotifiesIt()
    {
        QFETCH(End, end);
        QFETCH(QStringList, workerLines);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        DesktopFixture fixture;
        CDownView &view = fixture.MakeView();
        // No retries, so the single failed attempt of the FinalFailure rows already ends the job.
        fixture.Accept(view, QStringLiteral("0"));

        // Read once without polling: the lock has to be in place by the time OK has been handled.
        // The check of the size comes first because it leaves the test on a mismatch, before
        // held[0] is read from an empty list.
        const QList<Inhibitor> held = ListInhibitors(*fixture.logind);
        QCOMPARE(held.size(), 1);
        QCOMPARE(held[0].what, QStringLiteral("sleep"));
        QCOMPARE(held[0].who, QStringLiteral("Dawnfetch"));
        QCOMPARE(held[0].why, kScheduledWhy);
        QCOMPARE(held[0].mode, QStringLiteral("block"));

        // A tick at 2:29, before the start time. The count of one worker below is taken after both
        // ticks, so a start here followed by another at 2:30 would show.
        view.OnTick();
        fixture.form.clock.Set(2, 30);
        view.OnTick();
        QCOMPARE(fixture.form.workers.m_started.size(), std::size_t(1));
        // Polled, since the lock with the scheduled reason may still be listed for a moment after
        // the new one is taken.
        QTRY_COMPARE(fixture.Whys(), QStringList {kDownloadingWhy});
        // Before the tick that sees the end, because the text of the notification is made then
        // from the reasons in the report.
        for (const QString &line : workerLines)
            view.Report().AddReportLine(line.toStdString());

        // The worker's flags are just set here; nothing happens until the next tick reads them.
        // The cancel goes through the view, as the user's click would.
        switch (end) {
        case End::Success:
            fixture.form.doc.m_bRunning = 0;
            break;
        case End::FinalFailure:
            fixture.form.doc.m_bAttemptFailed = 1;
            break;
        case End::Cancel:
            view.OnCancelJob();
            break;
        }
        view.OnTick();
        // The stopped timer shows that the job is over and not waiting for another attempt.
        QVERIFY(!view.Host().IsTimerRunning());
        QTRY_COMPARE(fixture.Whys(), QStringList());

        if (summary.isEmpty()) {
            // There is no event to wait for when nothing should come, so a notification sent by
            // mistake gets 100 ms to arrive before the count is taken.
            QTest::qWait(100);
            QCOMPARE(fixture.Notifications().size(), 0);
            QVERIFY(fixture.ReportLines().contains(
                QStringLiteral("Download canceled for file.zip from host")));
            return;
        }
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        const QVariantList notify = fixture.Notifications().constFirst();
        // Notify takes eight arguments. The checks below use the program's name at 0, the icon at
        // 2, the summary at 3, the body at 4, the actions at 5 and the hints at 6; the size is
        // checked first so that these indexes exist.
        QCOMPARE(notify.size(), 8);
        QCOMPARE(notify[0].toString(), QStringLiteral("Dawnfetch"));
        QCOMPARE(notify[2].toString(), QStringLiteral("com.orrinsoftware.dawnfetch"));
        QCOMPARE(notify[3].toString(), summary);
        QCOMPARE(notify[4].toString(), body);
        // qdbus_cast reads the value whether Qt has already turned it into a list or still holds
        // it in its D-Bus form. The same goes for the hints below.
        const QStringList actions = qdbus_cast<QStringList>(notify[5]);
        // The "default" action is the click on the notification itself. It is offered after a
        // success, where there is a file to show, and must be missing after a failure.
        QCOMPARE(actions.contains(QStringLiteral("default")), end == End::Success);
        const QVariantMap hints = qdbus_cast<QVariantMap>(notify[6]);
        QCOMPARE(hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("com.orrinsoftware.dawnfetch"));
    }

    // With one retry there are two attempts: the first failure starts the second worker and says
    // nothing to the user, and the second failure is the job's end and is notified.
    void noNotificationWhileTheJobIsStillRetrying()
    {
        DesktopFixture fixture;
        CDownView &view = fixture.MakeView();
        fixture.Accept(view, QStringLiteral("1"), true);
        view.OnTick();
        fixture.form.doc.m_bAttemptFailed = 1;
        view.OnTick(); // the retry
        QCOMPARE(fixture.form.workers.m_started.size(), std::size_t(2));
        // The lock is held across the retry and not doubled by it: there is still exactly one,
        // with the same reason.
        QCOMPARE(fixture.Whys(), QStringList {kDownloadingWhy});
        fixture.form.doc.m_bAttemptFailed = 1;
        view.OnTick(); // the final failure
        // Had the retry sent one, there would be two by now.
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        // The first notification has arrived; this gives a second one time to follow it before
        // they are counted again.
        QTest::qWait(50);
        QCOMPARE(fixture.Notifications().size(), 1);
        QCOMPARE(
            fixture.Notifications().constFirst()[3].toString(), QStringLiteral("Download failed"));
    }

    // Runs the whole program object instead of the bare view, because the lock has to be let go on
    // the way out through the main window and ExitInstance.
    void closingTheWindowDuringTheWaitLetsTheLockGo()
    {
        DesktopFixture fixture;
        TestHome &home = fixture.form.home;
        // Written before InitInstance, so the value is in the home's settings when the program
        // opens them.
        home.OpenSettings()->WriteString("Dawnfetch", "isDialUp", "NO");
        FakeMessageBoxes messages;
        // Held by pointer so that the test can destroy the program itself, ahead of the fixture
        // and the message boxes it uses.
        auto app = std::make_unique<CNimbApp>(AppServices {
            .startSocketLayer = [] { return true; },
            .openSettings = [&home] { return home.OpenSettings(); },
            .messages = messages,
            .openConnectionDialog = [](auto &&...) {},
            .openProxyDialog = [](auto &&...) {},
            .lockKeys = [] { return nullptr; },
            .remoteAccess = fixture.form.remoteAccess,
            .desktop = {.sleepLock = &fixture.sleepLock,
                .tellJobEnded =
                    std::bind_front(&DesktopNotifications::JobEnded, &fixture.notifications)},
        });
        QVERIFY(app->InitInstance());
        CDownView &view = *app->MainFrame()->View();
        // Two hours from now, so the job waits whatever the time of the run.
        const QTime start = QTime::currentTime().addSecs(2 * 60 * 60);
        view.Controls()
            .Control<QLineEdit>(kIdcAddress)
            .setText(QStringLiteral("http://host/file.zip"));
        // The hour is given on the 24-hour clock, and the AM and PM buttons are left alone. QTime
        // wraps at midnight: a run at 23:10 enters 1 and 10, which is still two hours ahead.
        view.Controls().Control<QLineEdit>(kIdcHour).setText(QString::number(start.hour()));
        view.Controls().Control<QLineEdit>(kIdcMinute).setText(QString::number(start.minute()));
        view.OnAcceptJob();
        const QStringList whys = fixture.Whys();
        QCOMPARE(whys.size(), 1);
        // The rest of the reason is the start time, which depends on when the test runs, so the
        // comparison stops before it.
        QVERIFY2(whys.front().startsWith(QStringLiteral("Download of file.zip scheduled for ")),
            qPrintable(whys.front()));

        QVERIFY(app->MainFrame()->close()); // the exit question is answered OK
        QVERIFY(app->ExitInstance());
        // Checked while the program object still exists: closing and ExitInstance must be enough
        // to let the lock go, without help from the destructors.
        QTRY_COMPARE(fixture.Whys(), QStringList());
        app.reset();
        // Closing is not the job's end: nothing is notified.
        QCOMPARE(fixture.Notifications().size(), 0);
    }

    // A missing logind must not stop the job or bring up a message box. The loss is told in the
    // report, once, although the job asks for a lock at OK and again when the download starts.
    void withoutLogindTheJobRunsAndSaysOnceThatTheComputerMaySleep()
    {
        DesktopFixture fixture;
        // The bus itself keeps running, so the lock can still open a connection but finds nobody
        // under logind's name.
        fixture.logind->Stop();
        CDownView &view = fixture.MakeView();
        fixture.Accept(view, QStringLiteral("3"));
        view.OnTick();
        fixture.form.clock.Set(2, 30);
        view.OnTick();
        QCOMPARE(fixture.form.workers.m_started.size(), std::size_t(1));
        fixture.form.doc.m_bRunning = 0;
        view.OnTick();
        // The whole report is compared, so a second warning at the start of the download would
        // fail here. The warning also has to come first, since it is given at OK.
        QCOMPARE(fixture.ReportLines(),
            (QStringList {QStringLiteral("Could not keep the computer awake for file.zip from "
                                         "host: it may go to sleep before the start time"),
                QStringLiteral("Successful download of file.zip from host. You will find it on "
                               "your Desktop")}));
        QVERIFY(fixture.form.messages.shown.empty());
        QVERIFY(!view.Host().IsTimerRunning());
        // The notifications use the session bus, which the loss of logind does not touch.
        QTRY_COMPARE(fixture.Notifications().size(), 1);
    }

    void aVerifiedDownloadSaysSoInItsNotification()
    {
        DesktopFixture fixture;
        CDownView &view = fixture.MakeView();
        fixture.Accept(view, QStringLiteral("0"));
        view.OnTick();
        fixture.form.clock.Set(2, 30);
        view.OnTick();
        QCOMPARE(fixture.form.workers.m_started.size(), std::size_t(1));
        // The worker's verdict, then its end.
        fixture.form.doc.m_verifiedBy = DigestAlgorithm::Sha256;
        // Cleared last, because the tick that sees the job ended makes the text at once and needs
        // m_verifiedBy by then. The result is the usual sentence with "SHA-256 verified" after it.
        fixture.form.doc.m_bRunning = 0;
        view.OnTick();
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        QCOMPARE(fixture.Notifications().constFirst()[4].toString(),
            QStringLiteral("Successful download of file.zip from host. You will find it on your "
                           "Desktop. SHA-256 verified"));
    }

    // Without a daemon the notification is lost silently: no line in the report, no message box,
    // and the lock is still let go at the end.
    void withoutANotificationDaemonTheJobRunsAsBefore()
    {
        DesktopFixture fixture;
        fixture.notifier->Stop();
        // From here on Notifications() gives an empty list, as there is no mock left to ask.
        fixture.notifier.reset();
        CDownView &view = fixture.MakeView();
        fixture.Accept(view, QStringLiteral("3"), true);
        view.OnTick();
        fixture.form.doc.m_bRunning = 0;
        view.OnTick();
        QCOMPARE(fixture.ReportLines(),
            QStringList {QStringLiteral(
                "Successful download of file.zip from host. You will find it on your Desktop")});
        QVERIFY(fixture.form.messages.shown.empty());
        QVERIFY(!view.Host().IsTimerRunning());
        QTRY_COMPARE(fixture.Whys(), QStringList());
    }

    void theSuccessShowsTheFileInItsFolder_data()
    {
        QTest::addColumn<bool>("fileManager");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("savedAs"); // the name the file got; empty: the job's own
        QTest::addColumn<QString>("uriName"); // as the file's address names it
        QTest::newRow("a click, with a file manager")
            << true << QStringLiteral("default") << QString() << QStringLiteral("file.zip");
        QTest::newRow("the button, with a file manager")
            << true << QStringLiteral("show-in-folder") << QString() << QStringLiteral("file.zip");
        // The name the file was saved under takes the place of the job's own. In the address its
        // space becomes %20, while the parentheses stay as they are.
        QTest::newRow("a file saved under a free name, the user's own kept")
            << true << QStringLiteral("default") << QStringLiteral("file (2).zip")
            << QStringLiteral("file%20(2).zip");
        QTest::newRow("a click, without a file manager")
            << false << QStringLiteral("default") << QString() << QStringLiteral("file.zip");
    }

    // Plays a successful job and then the user's click. With a file manager on the bus the file
    // itself must be passed to ShowItems; without one its folder is opened through the fixture's
    // callback.
    void theSuccessShowsTheFileInItsFolder()
    {
        QFETCH(bool, fileManager);
        QFETCH(QString, action);
        QFETCH(QString, savedAs);
        QFETCH(QString, uriName);
        DesktopFixture fixture;
        // Declared outside the block, so the file manager stays on the bus until the end of the
        // test.
        std::unique_ptr<BusMock> files;
        if (fileManager) {
            files = std::make_unique<BusMock>(fixture.sessionBus, kFileManagerName,
                QStringLiteral("/org/freedesktop/FileManager1"), kFileManagerName);
            // The signature is a list of strings, the addresses of the files, followed by one more
            // string.
            files->AddMethod(QStringLiteral("ShowItems"), QStringLiteral("ass"));
        }
        CDownView &view = fixture.MakeView();
        fixture.Accept(view, QStringLiteral("3"), true);
        view.OnTick();
        // Set before the job's end is seen, like the worker would. An empty name means that the
        // file has the job's own.
        fixture.form.doc.m_strSavedName = savedAs.toStdString();
        fixture.form.doc.m_bRunning = 0;
        view.OnTick();
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        // Let the notification's id come back before it is clicked.
        QTest::qWait(50);
        // The id has to be the one the daemon gave. This daemon is new and has had one Notify
        // call, and its first id is 1. The action is the key that was offered with the
        // notification, not the text on the button.
        fixture.notifier->EmitSignal(kNotificationsName, QStringLiteral("ActionInvoked"),
            QStringLiteral("us"), {1u, action});

        // The directory comes with a slash at its end, which is cut off here: the folder is
        // expected without it, and the file's address below puts its own between folder and name.
        const QString desktop = QString::fromUtf8(fixture.form.doc.GetDesktopDir()).chopped(1);
        if (fileManager) {
            QTRY_COMPARE(files->MethodCalls(QStringLiteral("ShowItems")).size(), 1);
            const QVariantList showItems = files->MethodCalls(QStringLiteral("ShowItems"))[0];
            QCOMPARE(qdbus_cast<QStringList>(showItems[0]),
                QStringList {QStringLiteral("file://") + desktop + QLatin1Char('/') + uriName});
            // Leaves time for a folder to be opened as well, which would be wrong once the file
            // manager has taken the file.
            QTest::qWait(50);
            QCOMPARE(fixture.openedFolders, QStringList());
        } else {
            QTRY_COMPARE(fixture.openedFolders, QStringList {desktop});
        }
    }

    // The file's name comes from outside and may look like markup. A service that reads markup
    // must get it escaped so that it shows as it is; one that does not would show the escapes
    // themselves.
    void theBodyIsEscapedOnlyWhereTheServiceReadsMarkup_data()
    {
        QTest::addColumn<QString>("capabilities"); // empty: the daemon's own, body-markup among
        QTest::addColumn<QString>("body");
        const QString line = QStringLiteral("Successful download of Tom&Jerry <b>\"1\"</b> "
                                            "<img src='/etc/x.png'>.mp4 from host");
        // Each of the five special characters occurs in the name: & becomes &amp;, < becomes &lt;,
        // > becomes &gt;, a double quote &quot; and a single quote &#39;.
        QTest::newRow("markup")
            << QString()
            << QStringLiteral(
                   "Successful download of Tom&amp;Jerry &lt;b&gt;&quot;1&quot;&lt;/b&gt; "
                   "&lt;img src=&#39;/etc/x.png&#39;&gt;.mp4 from host");
        QTest::newRow("plain text") << QStringLiteral("body actions") << line;
    }

    void theBodyIsEscapedOnlyWhereTheServiceReadsMarkup()
    {
        QFETCH(QString, capabilities);
        QFETCH(QString, body);
        DesktopFixture fixture;
        if (!capabilities.isEmpty()) {
            // Stopped first, because the new daemon is started before the assignment destroys the
            // old one, and the two can't own the same name at once.
            fixture.notifier->Stop();
            fixture.notifier = std::make_unique<BusMock>(fixture.sessionBus, "notification_daemon",
                kNotificationsName, kNotificationsPath, false,
                "{\"capabilities\": \"" + capabilities.toStdString() + "\"}");
        }
        // Called directly, without a view or a job, since just the text matters here. It has to
        // stay the same as the text in the data function, which the plain row expects back
        // unchanged.
        fixture.notifications.JobEnded(JobOutcome::Succeeded,
            "Successful download of Tom&Jerry <b>\"1\"</b> <img src='/etc/x.png'>.mp4 from host",
            "/tmp/Tom&Jerry.mp4");
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        QCOMPARE(fixture.Notifications().constFirst()[4].toString(), body);
    }

    void aNotificationOfAnotherProgramIsNotActedOn()
    {
        DesktopFixture fixture;
        CDownView &view = fixture.MakeView();
        fixture.Accept(view, QStringLiteral("0"), true);
        view.OnTick();
        fixture.form.doc.m_bAttemptFailed = 1;
        view.OnTick();
        QTRY_COMPARE(fixture.Notifications().size(), 1);
        // Lets the daemon's answer with the id come back, so that the signal for id 1 really meets
        // a known notification.
        QTest::qWait(50);
        // A failure offers nothing to show, and id 7 was never ours.
        for (const uint id : {1u, 7u})
            fixture.notifier->EmitSignal(kNotificationsName, QStringLiteral("ActionInvoked"),
                QStringLiteral("us"), {id, QStringLiteral("default")});
        // Nothing is expected, so a fixed time is given. The fixture has no file manager on the
        // bus, so a click acted on by mistake would end up in openedFolders.
        QTest::qWait(100);
        QCOMPARE(fixture.openedFolders, QStringList());
    }
};

// Makes the main function that runs the slots above. The class is declared in a .cpp file, so the
// moc output has to be included after it.
QTEST_MAIN(DesktopBusTest)
#include "DesktopBusTest.moc"
