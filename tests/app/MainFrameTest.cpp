// Start-up and the main window: the first-run prompt, the sockets failure, the saved placement,
// the exit confirmation, the title, the status bar and the menu.

#include "app/CDownView.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "app/LastNightWindow.h"
#include "app/ListBoxReport.h"
#include "app/LockKeyState.h"
#include "res/ResourceIds.h"
#include "schedule/NightLog.h"
#include "settings/SettingsKeys.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/app/TestHome.h"
#include "tests/support/FakeRemoteAccess.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// Compared word for word with the box's text, "\r\r\n" line ends included, so a change of the
// program's wording has to be made here too.
constexpr const char *kExitQuestion =
    "You are about to exit Dawnfetch.\r\r\nIf you have scheduled a download, it will be cancelled";
constexpr const char *kFirstRunMessage =
    "You are about to be prompted for your Internet Connection Settings.\r\r\n"
    "Dawnfetch requires this information to work properly.\r\r\n"
    "Downloaded files are saved on your Desktop; Save In on the menu bar changes where.";

// The lock keys as the test sets them; `notice` is the platform's word that they changed.
class TestLocks final : public LockKeyState
{
public:
    // Both arguments are kept as references to the fixture's members: a test that changes the
    // fixture's locks after start-up changes what the next Read() gives. The fixture therefore has
    // to outlive this object.
    TestLocks(const std::optional<Locks> &locks, std::function<void()> &notice)
        : m_locks(locks)
        , m_notice(notice)
    { }
    bool Read(Locks &locks) override
    {
        // Dereferencing needs a value in the optional. The fixture sees to that by making a
        // TestLocks only when its `locks` is set, so a test must not empty it afterwards.
        locks = *m_locks;
        return true;
    }
    // The callback lands in the fixture's lockNotice, from where a test calls it to play the
    // platform's part.
    void OnChange(std::function<void()> changed) override { m_notice = std::move(changed); }

private:
    const std::optional<Locks> &m_locks;
    std::function<void()> &m_notice;
};

// The application with everything it works with the test's own.
struct AppFixture
{
    explicit AppFixture(bool socketsStart = true)
    {
        // The initialisers go by position, so their order must follow the members of AppServices.
        // The lambdas hold `this`, so a fixture must stay where it was built.
        services = std::make_unique<AppServices>(AppServices {
            [this, socketsStart] {
                events << "sockets";
                return socketsStart;
            },
            [this] {
                events << "settings";
                return home.OpenSettings();
            },
            messages,
            [this](auto &&...) {
                // Make() sets `app` before InitInstance() runs, but MainFrame() is still null
                // until the window exists. The two texts thus tell a dialog asked for during
                // start-up from one opened over the window.
                events << (app && app->MainFrame() ? "connection dialog over the window"
                                                   : "connection dialog");
            },
            [this](auto &&...) { events << "proxy dialog"; },
            [this]() -> std::unique_ptr<LockKeyState> {
                // With no locks set the program gets no lock key object at all, which stands for a
                // platform that does not tell their state.
                if (!locks)
                    return nullptr;
                return std::make_unique<TestLocks>(locks, lockNotice);
            },
            remoteAccess,
        });
        // Yes/No boxes are answered Yes, and the others, the exit question among them, get
        // exitAnswer. Each box is also logged in `events`, so its place among the service calls
        // can be checked.
        messages.answer = [this](const FakeMessageBoxes::Shown &box) {
            events << QStringLiteral("message: ") + box.text;
            return box.buttons == MessageButtons::YesNo ? MessageAnswer::Yes : exitAnswer;
        };
    }

    // The new application is built before the assignment destroys the old one. A test that starts
    // the program twice therefore resets `app` first, so that the two never exist together.
    CNimbApp &Make()
    {
        app = std::make_unique<CNimbApp>(*services);
        return *app;
    }

    // Goes through the settings in the test's home, as the program does, so a value meant for
    // start-up has to be stored before InitInstance().
    void Store(const char *section, const char *key, const std::string &value)
    {
        home.OpenSettings()->WriteString(section, key, value);
    }
    std::string Stored(const char *section, const char *key)
    {
        return home.OpenSettings()->ReadString(section, key);
    }

    TestHome home;
    FakeMessageBoxes messages;
    FakeRemoteAccess remoteAccess;
    MessageAnswer exitAnswer = MessageAnswer::Ok;
    // Empty means that the lock keys' state is not told; a value with three false members means
    // told, and all off.
    std::optional<LockKeyState::Locks> locks;
    std::function<void()> lockNotice;
    // What the program asked for, in order: the sockets, the settings, the message boxes and the
    // two dialogs. Tests clear it to look at a later step alone.
    QStringList events;
    std::unique_ptr<AppServices> services;
    // Declared last so that it is destroyed first: the application goes while the services,
    // settings home and message boxes it uses are still there.
    std::unique_ptr<CNimbApp> app;
};

} // namespace

// Each test starts a program of its own from an AppFixture. Those not about the first run store
// isDialUp beforehand, since without it InitInstance() puts up the first-run message and the
// connection dialog.
class MainFrameTest : public QObject
{
    Q_OBJECT

private:
    // The intervals of the timers the window and everything in it run, but for the blinking
    // text cursor of the box that has the focus.
    static QList<int> TimersOf(const QWidget &window)
    {
        QList<int> intervals;
        // findChildren() searches all levels below the window but leaves out the window itself, so
        // that is put in the list first.
        QList<const QObject *> objects {&window};
        for (const QObject *child : window.findChildren<QObject *>())
            objects << child;
        for (const QObject *object : objects) {
            // The cursor's timer belongs to an object inside the line edit, so it is recognised by
            // its parent. The window has no parent, and qobject_cast of null gives null, so it is
            // not skipped.
            if (qobject_cast<const QLineEdit *>(object->parent()))
                continue;
            // Timers are asked for object by object from the event dispatcher, which covers
            // startTimer() as well as QTimer children. The const_cast is there for the call's
            // signature; nothing is changed.
            for (const auto &timer : QAbstractEventDispatcher::instance()->registeredTimers(
                     const_cast<QObject *>(object)))
                intervals << timer.interval;
        }
        return intervals;
    }

private slots:
    void aFailedSocketsStartEndsStartUpBeforeAnyWindowOrSetting()
    {
        AppFixture fixture(false);
        CNimbApp &app = fixture.Make();
        QVERIFY(!app.InitInstance());
        // Comparing the whole list shows that "settings" was not reached. The outer parentheses
        // are needed because the preprocessor would otherwise split the macro's arguments at the
        // commas inside the braces.
        QCOMPARE(fixture.events,
            (QStringList {"sockets", "message: Windows sockets initialization failed."}));
        QCOMPARE(fixture.messages.shown.front().owner, nullptr);
        QCOMPARE(app.MainFrame(), nullptr);
        // The fixture stores nothing in this test, so a settings file could only have come from
        // the program.
        QVERIFY(!QFile::exists(QString::fromStdString(fixture.home.SettingsFile())));
    }

    void theFirstRunAsksForTheConnectionBeforeTheWindowAndAgainUntilItIsSet()
    {
        AppFixture fixture;
        QVERIFY(fixture.Make().InitInstance());
        // The plain "connection dialog" entry, without "over the window", shows that the main
        // window did not exist yet when the dialog was opened.
        QCOMPARE(fixture.events,
            (QStringList {"sockets", "settings", QStringLiteral("message: ") + kFirstRunMessage,
                "connection dialog"}));
        QCOMPARE(fixture.messages.shown.front().owner, nullptr);
        QVERIFY(fixture.app->MainFrame()->isVisible());
        fixture.app.reset();

        // The dialog was cancelled: the next start asks again.
        fixture.events.clear();
        QVERIFY(fixture.Make().InitInstance());
        // contains() matches a whole entry, so this is again the dialog before the window and not
        // one opened over it.
        QVERIFY(fixture.events.contains("connection dialog"));
        fixture.app.reset();

        // Once it has been answered, no more.
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        fixture.events.clear();
        QVERIFY(fixture.Make().InitInstance());
        // Nothing but the two start-up services: neither the message nor the dialog came up.
        QCOMPARE(fixture.events, (QStringList {"sockets", "settings"}));
    }

    void theTitleIsTheProgramsNameAlone()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "YES");
        QVERIFY(fixture.Make().InitInstance());
        QCOMPARE(fixture.app->MainFrame()->windowTitle(), QStringLiteral("Dawnfetch"));
        QVERIFY(!fixture.app->MainFrame()->windowIcon().isNull());
    }

    void aStoredPlacementOpensTheWindowThereAndIsWrittenBackOnExit()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        fixture.Store("Settings", "WindowPos", "0,1,-1,-1,-1,-1,100,100,700,500");
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        QVERIFY(!frame.isMaximized());
        QVERIFY(!frame.isMinimized());
        // The last four stored numbers are the left, top, right and bottom edges, the latter two
        // just outside the window, while QRect's corner lies inside it. So 700 and 500 become 699
        // and 499, and the width is 700 - 100 = 600.
        QCOMPARE(frame.geometry(), QRect(QPoint(100, 100), QPoint(699, 499)));
        QSignalSpy closed(&frame, &CMainFrame::Closed);
        QVERIFY(frame.close());
        QCOMPARE(closed.count(), 1);
        // The same string has to come back: writing QRect's inner corner as it stands would give
        // 699,499 and shrink the window by a pixel at each run.
        QCOMPARE(fixture.Stored("Settings", "WindowPos"),
            std::string("0,1,-1,-1,-1,-1,100,100,700,500"));
    }

    void aStoredPlacementIsHeldToTheScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QRect>("shown");
        // QRect::right() and bottom() are the last pixels inside. On a screen 800 wide from 0,
        // right() is 799, so a window 600 wide ends at the edge when its left is 799 - 599 = 200,
        // as the first row expects.
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size(600, 400);
        QTest::newRow("past the right and bottom edges") << QRect(a.right() - 100, a.bottom() - 100,
            600, 400) << QRect(QPoint(a.right() - 599, a.bottom() - 399), size);
        QTest::newRow("above and left of the screen")
            << QRect(a.left() - 200, a.top() - 100, 600, 400) << QRect(a.topLeft(), size);
        // Too large in both directions, it is cut down to the available area. The other rows keep
        // their size and are only moved.
        QTest::newRow("larger than the screen (stored at another scale)")
            << QRect(a.left() + 50, a.top() + 50, a.width() * 2, a.height() * 2) << a;
        // With no screen under it, the window goes to the primary screen's top left corner; even
        // the 20 pixels from the top, which would have fitted, are not kept.
        QTest::newRow("on no screen any more")
            << QRect(a.right() + 5000, a.top() + 20, 600, 400) << QRect(a.topLeft(), size);
    }

    void aStoredPlacementIsHeldToTheScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(QRect, shown);
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        // The right and bottom edges are written as left + width and top + height, one more than
        // QRect::right() and bottom(), to suit the stored form.
        fixture.Store("Settings", "WindowPos",
            QStringLiteral("0,1,-1,-1,-1,-1,%1,%2,%3,%4")
                .arg(stored.left())
                .arg(stored.top())
                .arg(stored.left() + stored.width())
                .arg(stored.top() + stored.height())
                .toStdString());
        QVERIFY(fixture.Make().InitInstance());
        const CMainFrame &frame = *fixture.app->MainFrame();
        // The platform keeps the window's frame on the screen as well (offscreen: 2 pixels).
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        // A widget has no window handle until its native window is created; the margins then count
        // as zero and the expected place stays as the row gives it.
        const QMargins margins =
            frame.windowHandle() ? frame.windowHandle()->frameMargins() : QMargins();
        // With the screen's left at 0 and a frame 2 pixels wide, a window expected at 0 would have
        // its frame at -2, so it is expected at 2 instead. moveLeft() shifts the rectangle and
        // keeps its size.
        if (shown.left() - margins.left() < a.left())
            shown.moveLeft(a.left() + margins.left());
        if (shown.top() - margins.top() < a.top())
            shown.moveTop(a.top() + margins.top());
        QCOMPARE(frame.geometry(), shown);
    }

    void closingWhileMaximisedStoresTwoFirst()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        fixture.Store("Settings", "WindowPos", "0,1,-1,-1,-1,-1,100,100,700,500");
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        frame.showMaximized();
        // The window system may grant the maximised state later, so the test waits for it; closing
        // too early could store the normal state.
        QTRY_VERIFY(frame.isMaximized());
        QVERIFY(frame.close());
        // Flags 2, shown maximised, and the normal rectangle kept for the restore.
        QCOMPARE(fixture.Stored("Settings", "WindowPos"),
            std::string("2,3,-1,-1,-1,-1,100,100,700,500"));

        // And the next start opens maximised.
        fixture.app.reset();
        // The second start reads the placement just written. Its normal rectangle must still be
        // the first one, or restoring the window would leave it at the screen's size.
        QVERIFY(fixture.Make().InitInstance());
        QTRY_VERIFY(fixture.app->MainFrame()->isMaximized());
        QCOMPARE(
            fixture.app->MainFrame()->normalGeometry(), QRect(QPoint(100, 100), QPoint(699, 499)));
    }

    void aMalformedPlacementIsIgnored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "";
        // One number short of the ten that a placement has.
        QTest::newRow("nine numbers") << "0,1,-1,-1,-1,-1,100,100,700";
        QTest::newRow("not numbers") << "somewhere on the left";
    }

    void aMalformedPlacementIsIgnored()
    {
        QFETCH(QString, stored);
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        fixture.Store("Settings", "WindowPos", stored.toStdString());
        // A bad value must not stop start-up either, so InitInstance() has to succeed before the
        // default size is looked at.
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        QVERIFY(!frame.isMaximized());
        // The default: room for the whole form.
        QVERIFY(frame.width() >= frame.View()->width());
        // Strictly greater, unlike the width, because the menu bar and the status bar take their
        // share of the height beside the form.
        QVERIFY(frame.height() > frame.View()->height());
    }

    void theFormAndItsReportGrowWithTheWindow()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        CDownView &view = *frame.View();
        const QSize formSize = view.size();
        auto &list = view.Controls().Control<QListWidget>(kIdcReport);
        const QRect listBefore = list.geometry();

        frame.resize(frame.size() + QSize(300, 200));
        // The form is resized as events are handled, so the test waits for it before it reads the
        // list's place.
        QTRY_COMPARE(view.size(), formSize + QSize(300, 200));
        // adjusted() moves the right and bottom edges alone: the list takes the whole 300 and 200
        // pixels, and its top left corner stays put.
        QCOMPARE(list.geometry(), listBefore.adjusted(0, 0, 300, 200));

        // Smaller than the form, the window scrolls it; the form keeps its size.
        frame.resize(frame.size() / 2);
        // The form returns to its first size, not to half of the enlarged one, and the list to its
        // first rectangle, so stretching leaves no remainder behind.
        QTRY_COMPARE(view.size(), formSize);
        QCOMPARE(list.geometry(), listBefore);
    }

    void cancellingTheExitLeavesEverythingAsItWas()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        // Stands for a job waiting for its hour; a cancelled exit must leave it set.
        fixture.app->Document()->m_bWaiting = 1;
        fixture.exitAnswer = MessageAnswer::Cancel;
        // Forgets boxes shown during start-up, so that the count below covers the exit question
        // alone.
        fixture.messages.shown.clear();
        QSignalSpy closed(&frame, &CMainFrame::Closed);
        QVERIFY(!frame.close());
        QCOMPARE(fixture.messages.shown.size(), 1u);
        QCOMPARE(fixture.messages.shown[0].text, QString::fromUtf8(kExitQuestion));
        QCOMPARE(fixture.messages.shown[0].buttons, MessageButtons::OkCancel);
        // The question belongs to the main window, whereas the start-up messages have no owner
        // because there is no window yet.
        QCOMPARE(fixture.messages.shown[0].owner, &frame);
        QVERIFY(frame.isVisible());
        QCOMPARE(closed.count(), 0);
        QCOMPARE(fixture.app->Document()->m_bWaiting.load(), 1);
        // Nothing was stored at the start, and an absent key reads as empty: the placement is
        // written when the window really closes, not when closing is merely asked for.
        QCOMPARE(fixture.Stored("Settings", "WindowPos"), std::string());
    }

    // Quit, from the menu or with Ctrl+Q, asks the exit question as closing the window does.
    void quitAsksTheExitQuestion_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("the menu's Quit, OK") << false << MessageAnswer::Ok;
        QTest::newRow("the menu's Quit, Cancel") << false << MessageAnswer::Cancel;
        QTest::newRow("Ctrl+Q, OK") << true << MessageAnswer::Ok;
        QTest::newRow("Ctrl+Q, Cancel") << true << MessageAnswer::Cancel;
    }

    void quitAsksTheExitQuestion()
    {
        QFETCH(bool, byKey);
        QFETCH(MessageAnswer, answer);
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        QVERIFY(frame.CommandAction(kIdCmdAppExit));
        QCOMPARE(frame.CommandAction(kIdCmdAppExit)->text(), QStringLiteral("&Quit"));
        frame.show();
        frame.activateWindow();
        // A shortcut works only in the active window, so Ctrl+Q sent before the activation would
        // be lost.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        fixture.exitAnswer = answer;
        fixture.messages.shown.clear();
        QSignalSpy closed(&frame, &CMainFrame::Closed);
        if (byKey)
            QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
        else
            frame.CommandAction(kIdCmdAppExit)->trigger();
        // Exactly one box for either route: Quit must not ask by itself and then have the closing
        // window ask again.
        QCOMPARE(fixture.messages.shown.size(), 1u);
        QCOMPARE(fixture.messages.shown[0].text, QString::fromUtf8(kExitQuestion));
        QCOMPARE(fixture.messages.shown[0].buttons, MessageButtons::OkCancel);
        const bool quits = answer == MessageAnswer::Ok;
        QCOMPARE(closed.count(), quits ? 1 : 0);
        QCOMPARE(frame.isVisible(), !quits);
    }

    void theStatusBarSaysReadyWithTheLockIndicators_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<bool>("num");
        QTest::addColumn<bool>("scroll");
        QTest::addColumn<QStringList>("shown");
        // Without the keys' state the three panes keep their plain names. Once it is known, a key
        // that is off leaves its pane empty, as the next rows show.
        QTest::newRow("not told: plain")
            << false << false << false << false << QStringList {"CAP", "NUM", "SCRL"};
        QTest::newRow("caps only") << true << true << false << false << QStringList {"CAP", "", ""};
        QTest::newRow("num and scroll")
            << true << false << true << true << QStringList {"", "NUM", "SCRL"};
    }

    void theStatusBarSaysReadyWithTheLockIndicators()
    {
        QFETCH(bool, known);
        QFETCH(bool, caps);
        QFETCH(bool, num);
        QFETCH(bool, scroll);
        QFETCH(QStringList, shown);
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        if (known)
            fixture.locks = LockKeyState::Locks {caps, num, scroll};
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        QCOMPARE(frame.StatusPane(0)->text(), QStringLiteral("Ready"));
        QStringList indicators;
        for (int i = 1; i <= 3; ++i)
            indicators << frame.StatusPane(i)->text();
        QCOMPARE(indicators, shown);
    }

    void theIndicatorsFollowTheLockKeysAndSayTheirState()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        fixture.locks = LockKeyState::Locks {false, true, false};
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        // Collects the names a screen reader would be given. They matter most for a key that is
        // off, whose pane shows no text at all.
        const auto heard = [&frame] {
            QStringList names;
            for (int i = 1; i <= 3; ++i)
                names << QAccessible::queryAccessibleInterface(frame.StatusPane(i))
                             ->text(QAccessible::Name);
            return names;
        };
        QCOMPARE(heard(), (QStringList {"Caps Lock off", "Num Lock on", "Scroll Lock off"}));

        // Caps Lock goes on: the platform's notice brings it to the pane.
        fixture.locks->caps = true;
        // Holds a function only if the program registered through OnChange(); calling an empty
        // std::function would throw.
        QVERIFY(fixture.lockNotice);
        // The notice carries no state: the new value reaches the pane because the program reads
        // the keys again, through the reference to the fixture's locks.
        fixture.lockNotice();
        QCOMPARE(frame.StatusPane(1)->text(), QStringLiteral("CAP"));
        QCOMPARE(heard(), (QStringList {"Caps Lock on", "Num Lock on", "Scroll Lock off"}));
    }

    void indicatorsNotToldOfAreNamedPlainly()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        // No "on" or "off" follows the name, since claiming either would be a guess when the state
        // is not told.
        QCOMPARE(
            QAccessible::queryAccessibleInterface(frame.StatusPane(1))->text(QAccessible::Name),
            QStringLiteral("Caps Lock"));
    }

    void anIdleWindowRunsNoTimerAndAWaitingJobOnlyTheTick()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        // The keys' state is told here, so a timer that polled the lock keys would show up in the
        // list too.
        fixture.locks = LockKeyState::Locks {};
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        // Gives one-shot timers left from start-up the chance to run out before the idle window is
        // looked at.
        QTest::qWait(10);
        QCOMPARE(TimersOf(frame), QList<int> {});

        CDownView &view = *frame.View();
        view.Controls().Control<QLineEdit>(kIdcAddress).setText(QStringLiteral("http://host/f"));
        view.Controls().Control<QLineEdit>(kIdcHour).setText(QStringLiteral("11"));
        view.OnAcceptJob();
        // One timer of 1000 milliseconds and no second one, however many controls show the waiting
        // job.
        QCOMPARE(TimersOf(frame), QList<int> {1000});
    }

    void theMenusDialogsOpenOverTheMainWindow()
    {
        // A window closed by an earlier test asked the program's event loop to end, and so would
        // every modal dialog's: that request is let pass first.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        // Returns as soon as the queued exit(0) is handled, and the old request is used up with
        // it.
        QCoreApplication::exec();
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        // The program's own dialogs, not the test's stand-ins.
        fixture.services->openConnectionDialog = RunConnectionDialog;
        // Replaced before Make(), so that the application is built with them.
        fixture.services->openProxyDialog = RunProxyDialog;
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        frame.move(0, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        for (const int command : {kIdCmdSettings, kIdCmdProxy, kIdCmdCopiedLinks, kIdCmdAbout}) {
            QWidget *parent = nullptr;
            QPoint centre;
            // trigger() does not return while a modal dialog is open, so the look at it is queued
            // first and runs inside the dialog's event loop. It must also close the dialog, or the
            // test would hang.
            QTimer::singleShot(0, &frame, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                // A failed check leaves this lambda only; the test itself then fails below,
                // because `parent` is still null.
                QVERIFY(dialog);
                parent = dialog->parentWidget();
                centre = dialog->geometry().center();
                dialog->close();
            });
            frame.CommandAction(command)->trigger();
            QCOMPARE(parent, &frame);
            const QPoint offset = centre - frame.geometry().center();
            // Halving odd and even sizes can put the centres a pixel apart in each direction, and
            // manhattanLength() adds both: an offset of (1, -1) gives 2.
            QVERIFY2(offset.manhattanLength() <= 2,
                qPrintable(QStringLiteral("command %1 opened %2 px off the window's centre")
                               .arg(command)
                               .arg(offset.manhattanLength())));
        }
    }

    void theMenuOpensTheDialogsAndWindows()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        QVERIFY(!frame.menuBar()->actions().isEmpty());
        fixture.events.clear();
        frame.CommandAction(kIdCmdSettings)->trigger();
        frame.CommandAction(kIdCmdProxy)->trigger();
        QCOMPARE(
            fixture.events, (QStringList {"connection dialog over the window", "proxy dialog"}));
        frame.CommandAction(kIdCmdHelp)->trigger();
        QCOMPARE(fixture.app->HelpWindows().size(), 1u);
        // Only looked up, since triggering it would run a modal dialog that nothing here closes.
        QVERIFY(frame.CommandAction(kIdCmdAbout));
    }

    // The newest night's file of the state folder, as plain text; before any, a word that there
    // is none.
    void theMenusLastNightShowsTheNewestNightsFile()
    {
        AppFixture fixture;
        fixture.Store("Dawnfetch", "isDialUp", "NO");
        QVERIFY(fixture.Make().InitInstance());
        CMainFrame &frame = *fixture.app->MainFrame();
        QCOMPARE(frame.CommandAction(kIdCmdLastNight)->text(), QStringLiteral("Last &Night"));
        frame.CommandAction(kIdCmdLastNight)->trigger();
        LastNightWindow *window = frame.View()->LastNight();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Dawnfetch \u2013 Last Night"));
        QCOMPARE(window->Text(), QStringLiteral("No night has been recorded yet."));
        window->close();

        NightLog log(NightLog::FolderUnder(fixture.home.File(".local/state")));
        // Nights are numbered by days since 1970-01-01: 20821 is 2027-01-03 and 20822 is
        // 2027-01-04, the date expected in the window below.
        QVERIFY(log.Write(20821, "Ended at 6:00 AM\n<b>older</b>\n"));
        QVERIFY(log.Write(20822, "Ended at 5:00 AM\n<b>newest</b>\n"));
        frame.CommandAction(kIdCmdLastNight)->trigger();
        // The closed window was hidden, not destroyed, and is shown again with new text, so the
        // pointer from before stays good.
        QCOMPARE(frame.View()->LastNight(), window);
        QVERIFY(window->isVisible());
        // The date and a blank line come before the file's text, and the <b> tags appear as
        // written: read as rich text they would vanish from the window.
        QCOMPARE(window->Text(), QStringLiteral("2027-01-04\n\nEnded at 5:00 AM\n<b>newest</b>\n"));
    }
};

QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
