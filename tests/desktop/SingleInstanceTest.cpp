// One program per session, on an X server and a session bus of the test's own: the test is the
// first program, the real `dawnfetch` the second start. The second start hands its addresses to
// the first's New Addresses page and ends with 0, and the first's window becomes the active one
// (no window manager runs: the toolkit gives it the input focus itself). Without a bus each start
// is on its own.

#include "app/ApplicationBus.h"
#include "app/CDownView.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "res/ResourceIds.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/app/TestHome.h"
#include "tests/desktop/PrivateBus.h"
#include "tests/support/FakeRemoteAccess.h"
#include "tests/support/SpawnProgram.h"

#include <QLineEdit>
#include <QtTest>

#include <chrono>
#include <csignal>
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
        QVERIFY(first.app->InitInstance());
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
        QCOMPARE(first.Stored(0), "http://example.org/one.zip");
        QCOMPARE(first.Stored(1), "ftp://example.org/two.iso");
        QCOMPARE(first.Stored(2), "");
        QCOMPARE(frame.View()->Controls().Control<QLineEdit>(kIdcAddress).text(),
            QStringLiteral("http://example.org/one.zip"));
        QVERIFY(first.messages.shown.empty());
        first.app->ExitInstance();
    }

    void aStartThatComesDuringTheFirstRunPromptWaitsForTheWindow()
    {
        FirstProgram first;
        first.app->OnOtherStart({"http://example.org/early.zip"}, {});
        QVERIFY(first.app->InitInstance());
        QCOMPARE(first.Stored(0), "http://example.org/early.zip");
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
