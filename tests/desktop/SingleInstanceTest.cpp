// One program per session, on an X server and a session bus of the test's own: the test is the
// first program, the real `dawnfetch` the second start. The second start hands its addresses to the
// first's download list (after the one before) and ends with 0, and the first's window becomes the
// active one (no window manager runs: the toolkit gives it the input focus itself). Without a bus
// each start is on its own.

#include "addressbook/CSavedURLStore.h"
#include "app/ApplicationBus.h"
#include "app/CDownView.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/app/TestHome.h"
#include "tests/desktop/PrivateBus.h"
#include "tests/support/FakeRemoteAccess.h"
#include "tests/support/SpawnProgram.h"

#include <QDBusPendingCallWatcher>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

const QString kAppId = QStringLiteral("com.orrinsoftware.dawnfetch");
const char *const kNoBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dawnfetch-test-bus";

// The desktop program started as a process of its own, with a home of its own.
class DawnfetchProcess
{
public:
    DawnfetchProcess(const std::string &busAddress, const std::vector<std::string> &arguments)
    {
        // Its own settings, past the first-run prompt.
        m_home.OpenSettings()->WriteString("Dawnfetch", "isDialUp", "NO");
        std::vector<std::string> argv {DAWNFETCH_PROGRAM};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        m_pid = SpawnProgram(argv,
            {"HOME=" + m_home.Path(), "XDG_CONFIG_HOME=" + m_home.File(".config"),
                "DISPLAY=" + qEnvironmentVariable("DISPLAY").toStdString(),
                "XAUTHORITY=" + qEnvironmentVariable("XAUTHORITY").toStdString(),
                "QT_QPA_PLATFORM=xcb", busAddress, "PATH=/usr/bin:/bin"},
            m_home.File("stdout"), m_home.File("stderr"));
    }
    ~DawnfetchProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool Started() const { return m_pid > 0; }

    // Its exit status once it has ended within `limit`, the events of this program going on
    // meanwhile; -1 while it still runs.
    int WaitForExit(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            QTest::qWait(20);
        }
        return -1;
    }

private:
    TestHome m_home;
    pid_t m_pid = -1;
};

// The program as main() makes it, over the test's home, message boxes and phone book.
struct FirstProgram
{
    FirstProgram()
    {
        home.OpenSettings()->WriteString("Dawnfetch", "isDialUp", "NO");
        app = std::make_unique<CNimbApp>(AppServices {
            .startSocketLayer = [] { return true; },
            .openSettings = [this] { return home.OpenSettings(); },
            .messages = messages,
            .openConnectionDialog = [](auto &&...) {},
            .openProxyDialog = [](auto &&...) {},
            .lockKeys = [] { return nullptr; },
            .remoteAccess = remoteAccess,
        });
    }

    // Makes the program as main() does; its list is held, so that nothing is downloaded.
    bool Init()
    {
        if (!app->InitInstance())
            return false;
        app->MainFrame()->View()->List().StopList();
        return true;
    }
    // The list's addresses, once the hand-overs are added.
    std::vector<std::string> Listed() const
    {
        QCoreApplication::processEvents();
        std::vector<std::string> listed;
        for (const ListEntry &entry : app->MainFrame()->View()->List().List().entries)
            listed.push_back(entry.address);
        return listed;
    }
    QStringList ReportLines() const
    {
        QStringList lines;
        const auto &list = app->MainFrame()->View()->Controls().Control<QListWidget>(kIdcReport);
        for (int row = 0; row < list.count(); ++row)
            lines << list.item(row)->text();
        return lines;
    }

    std::string Stored(int index) const
    {
        return home.OpenSettings()->ReadString("SavedURLs", "BinURL" + std::to_string(index));
    }

    TestHome home;
    FakeMessageBoxes messages;
    FakeRemoteAccess remoteAccess;
    std::unique_ptr<CNimbApp> app;
};

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private slots:
    void aSecondStartHandsItsAddressesToTheFirstAndEnds()
    {
        PrivateBus bus;
        FirstProgram first;
        ApplicationBus instance(bus.NewConnection(), kAppId);
        QCOMPARE(instance.Start({}, {}), ApplicationBus::Role::First);
        instance.onOtherStart = std::bind_front(&CNimbApp::OnOtherStart, first.app.get());
        QVERIFY(first.Init());
        CMainFrame &frame = *first.app->MainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        // Another window has the focus when the second start comes.
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another program"));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        QVERIFY(!frame.isActiveWindow());

        DawnfetchProcess second("DBUS_SESSION_BUS_ADDRESS=" + bus.Address(),
            {"http://example.org/one.zip", "ftp://example.org/two.iso"});
        QVERIFY(second.Started());
        QCOMPARE(second.WaitForExit(20s), 0);

        QTRY_VERIFY(frame.isActiveWindow());
        // Download list entries, after the one before; the Clipboard's pages are left alone.
        QTRY_COMPARE(first.Listed(),
            (std::vector<std::string> {"http://example.org/one.zip", "ftp://example.org/two.iso"}));
        QCOMPARE(first.ReportLines(), QStringList {"Added 2 downloads to the list"});
        QCOMPARE(
            frame.statusBar()->currentMessage(), QStringLiteral("Added 2 downloads to the list"));
        QCOMPARE(first.Stored(0), "");
        QVERIFY(first.messages.shown.empty());
        first.app->ExitInstance();
    }

    void fiveThousandHandOversWithAFullPageBecomeListEntriesWithoutABox()
    {
        constexpr int kCalls = 5000;
        PrivateBus bus;
        FirstProgram first;
        for (int index = 0; index < 10; ++index)
            first.home.OpenSettings()->WriteString("SavedURLs", "BinURL" + std::to_string(index),
                "http://example.org/kept" + std::to_string(index) + ".zip");
        ApplicationBus instance(bus.NewConnection(), kAppId);
        QCOMPARE(instance.Start({}, {}), ApplicationBus::Role::First);
        instance.onOtherStart = std::bind_front(&CNimbApp::OnOtherStart, first.app.get());
        QVERIFY(first.Init());
        const DownloadList &list = first.app->MainFrame()->View()->List().List();
        // Sent as fast as the bus takes them from one connection (it keeps up to 128 calls
        // waiting for their answer), each next one as an answer comes, the box's loop included.
        QDBusConnection other = bus.NewConnection();
        int sent = 0;
        int answered = 0;
        int refused = 0;
        std::function<void()> sendMore = [&] {
            for (; sent < kCalls && sent - answered < 100; ++sent) {
                QDBusMessage call = QDBusMessage::createMethodCall(kAppId, instance.ObjectPath(),
                    QStringLiteral("org.freedesktop.Application"), QStringLiteral("Open"));
                call << QStringList {QStringLiteral("http://example.org/more%1.zip").arg(sent)}
                     << QVariantMap {};
                auto *watcher = new QDBusPendingCallWatcher(other.asyncCall(call));
                QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                    [&](QDBusPendingCallWatcher *done) {
                        ++answered;
                        refused += done->isError() ? 1 : 0;
                        done->deleteLater();
                        sendMore();
                    });
            }
        };
        sendMore();
        QTRY_COMPARE_WITH_TIMEOUT(list.entries.size(), std::size_t {kCalls}, 90000);
        QTRY_COMPARE(answered, kCalls);
        QCOMPARE(refused, 0);

        // In the order they came; each arrival said in one line, hand-overs that came together
        // in one.
        QCOMPARE(list.entries.front().address, "http://example.org/more0.zip");
        QCOMPARE(list.entries.back().address, "http://example.org/more4999.zip");
        int said = 0;
        for (const QString &line : first.ReportLines()) {
            const QRegularExpressionMatch added =
                QRegularExpression(QStringLiteral("^Added (\\d+) downloads? to the list$"))
                    .match(line);
            QVERIFY2(added.hasMatch(), qPrintable(line));
            said += added.captured(1).toInt();
        }
        QCOMPARE(said, kCalls);
        QCOMPARE(first.messages.shown.size(), std::size_t {0});
        QCOMPARE(first.Stored(9), "http://example.org/kept9.zip");
        first.app->ExitInstance();
    }

    void startsWaitingForTheFirstRunPromptAreBounded()
    {
        FirstProgram first;
        for (std::size_t index = 0; index < 5000; ++index)
            first.app->OnOtherStart(
                {"http://example.org/early" + std::to_string(index) + ".zip"}, {});
        QVERIFY(first.Init());
        // The first ones go to the list; the rest never waited.
        std::vector<std::string> early;
        for (std::size_t index = 0; index < 10; ++index)
            early.push_back("http://example.org/early" + std::to_string(index) + ".zip");
        QCOMPARE(first.Listed(), early);
        QCOMPARE(first.ReportLines(), QStringList {"Added 10 downloads to the list"});
        QCOMPARE(first.Stored(0), "");
        QCOMPARE(first.messages.shown.size(), std::size_t {0});
        first.app->ExitInstance();
    }

    void aStartThatComesDuringTheFirstRunPromptWaitsForTheWindow()
    {
        FirstProgram first;
        first.app->OnOtherStart({"http://example.org/early.zip"}, {});
        QVERIFY(first.Init());
        QCOMPARE(first.Listed(), std::vector<std::string> {"http://example.org/early.zip"});
        first.app->ExitInstance();
    }

    void withoutABusEveryStartIsOnItsOwn()
    {
        ApplicationBus alone(
            QDBusConnection::connectToBus(
                QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")),
            kAppId);
        QCOMPARE(alone.Start({"http://example.org/a.zip"}, {}), ApplicationBus::Role::Alone);

        // Two programs: neither ends of itself.
        DawnfetchProcess one(kNoBus, {});
        DawnfetchProcess two(kNoBus, {"http://example.org/a.zip"});
        QVERIFY(one.Started() && two.Started());
        QCOMPARE(two.WaitForExit(3s), -1);
        QCOMPARE(one.WaitForExit(0ms), -1);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
