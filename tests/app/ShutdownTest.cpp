// Closing the program while a download attempt runs: the report stops taking lines before its
// window goes, the attempt is asked to stop, the program is done within a second, a line it
// dialled is hung up, and nothing crashes or hangs, also when the attempt will not stop.

#include "app/CDownView.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "app/ListBoxReport.h"
#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "job/WorkerParam.h"
#include "schedule/ThreadWorkerStarter.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/app/TestHome.h"
#include "tests/support/FakeRemoteAccess.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct RunningApp
{
    RunningApp()
    {
        home.OpenSettings()->WriteString("Dawnfetch", "isDialUp", "NO");
        app = std::make_unique<CNimbApp>(AppServices {
            [] { return true; },
            [this] { return home.OpenSettings(); },
            messages,
            [](auto &&...) {},
            [](auto &&...) {},
            [] { return nullptr; },
            remoteAccess,
            // An attempt that adds a line every few milliseconds until it sees a cancel (as the
            // worker does between its socket waits), or, with `ignoreCancel`, until the test
            // lets it go.
            [this](WorkerParam *param, WorkerEnvironment &) {
                CNimbDoc &doc = *param->pJob;
                while (ignoreCancel ? !release.load()
                                    : (g_bCancelRequest == 0 && doc.m_bCancelled == 0)) {
                    param->pReport->AddReportLine("Receiving");
                    ++linesAdded;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            },
        });
    }

    void StartAttempt(bool ignore)
    {
        ignoreCancel = ignore;
        CNimbDoc &doc = *app->Document();
        doc.m_bRunning = 1;
        WorkerParam param;
        param.pJob = &doc;
        param.pReport = &app->MainFrame()->View()->Report();
        QVERIFY(app->Workers().StartWorker(param));
        // Let it add a few lines while the window is up.
        QTRY_VERIFY(linesAdded.load() > 3);
    }

    TestHome home;
    FakeMessageBoxes messages;
    FakeRemoteAccess remoteAccess;
    std::atomic<bool> release {false};
    std::atomic<bool> ignoreCancel {false};
    std::atomic<int> linesAdded {0};
    std::unique_ptr<CNimbApp> app;
};

} // namespace

class ShutdownTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_bCancelRequest = 0; }
    void cleanup() { g_bCancelRequest = 0; }

    void closingDuringAnAttemptEndsWithinASecond()
    {
        RunningApp running;
        QVERIFY(running.app->InitInstance());
        running.StartAttempt(false);
        running.app->Document()->m_bDialed = 1;
        running.app->Document()->m_hRasConn = 7;

        const auto start = Clock::now();
        QVERIFY(running.app->MainFrame()->close()); // the exit question is answered OK
        QVERIFY(running.app->ExitInstance());
        const auto took = Clock::now() - start;
        QVERIFY2(took < std::chrono::seconds(1),
            qPrintable(QString::number(
                std::chrono::duration_cast<std::chrono::milliseconds>(took).count())));
        QCOMPARE(running.app->Workers().Running(), 0);
        QVERIFY(running.app->Report().IsClosed());
        QCOMPARE(running.app->MainFrame(), nullptr);
        QCOMPARE(running.remoteAccess.hungUp, std::vector<RasConnHandle> {7});
        running.app.reset();
    }

    void anAttemptThatWillNotStopNeitherBlocksNorHoldsTheEnd()
    {
        RunningApp running;
        QVERIFY(running.app->InitInstance());
        running.StartAttempt(true);

        const auto start = Clock::now();
        QVERIFY(running.app->MainFrame()->close());
        QVERIFY(!running.app->ExitInstance());
        QVERIFY(Clock::now() - start < std::chrono::seconds(1));
        QCOMPARE(running.app->MainFrame(), nullptr);
        // The attempt goes on adding lines, each dropped at once: it is never held.
        const int before = running.linesAdded;
        QTRY_VERIFY(running.linesAdded.load() > before + 10);
        // The job it refers to is still there.
        QVERIFY(running.app->Document());
        running.release = true;
        QVERIFY(running.app->Workers().WaitForAll(std::chrono::seconds(5)));
        running.app.reset();
    }
};

QTEST_MAIN(ShutdownTest)
#include "ShutdownTest.moc"
