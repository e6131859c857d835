// The progress report from a worker thread: lines are handed over to the user-interface thread
// in order, also while a question box is open there, and never block once the report is closed.

#include "res/QtMessageBoxes.h"
#include "res/ResourceIds.h"
#include "tests/app/FormFixture.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Reads the rows from top to bottom, so comparing the result with an expected list checks the
// order as well as the texts.
QStringList Lines(const QListWidget &list)
{
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    return lines;
}

// Runs the user-interface thread's event loop, as an open modal box does, until `done` holds.
bool ServeEventsUntil(const std::function<bool()> &done)
{
    // The predicate runs on the calling thread, at each tick of `poll` and once more at the end,
    // so what a worker changes for it must be atomic.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    // Ends the wait after ten seconds if `done` never holds, so a lost line fails the test instead
    // of hanging it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked again because the loop also ends at the time limit; the caller then gets false.
    return done();
}

} // namespace

// While the report is open, a worker's AddReportLine returns only after the user-interface thread
// has served events. A test must therefore serve events or close the report before it joins its
// worker; a join without either would wait forever.
class ReportThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void aWorkersLineArrivesWhileAQuestionIsOpenAfterTheLinesBeforeIt()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        std::thread worker;
        std::atomic<bool> added {false};
        bool lineShownWhileOpen = false;
        auto &list = view.Controls().Control<QListWidget>(kIdcReport);
        // This runs on the user-interface thread inside AskYesNo and takes the place of the open
        // box, so AskYesNo cannot return before the worker's line has been waited for.
        fixture.messages.answer = [&](const FakeMessageBoxes::Shown &) {
            worker = std::thread([&] {
                view.Report().AddReportLine("from the worker");
                added = true;
            });
            lineShownWhileOpen = ServeEventsUntil([&] { return added.load(); });
            // The list is read before the question is answered, which shows that the line was not
            // merely queued until the box had gone.
            lineShownWhileOpen = lineShownWhileOpen && Lines(list).contains("from the worker");
            return MessageAnswer::Yes;
        };
        view.Report().AddReportLine("before the question");
        QVERIFY(view.Host().AskYesNo("Save the address?"));
        worker.join();
        view.Report().AddReportLine("after the question");
        QVERIFY(lineShownWhileOpen);
        QCOMPARE(Lines(list),
            (QStringList {"before the question", "from the worker", "after the question"}));
    }

    void aRealQuestionBoxServesTheHandOverToo()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        auto &list = view.Controls().Control<QListWidget>(kIdcReport);
        std::atomic<bool> added {false};
        std::thread worker;
        // Once the box is up, a worker adds a line; when it is in, the box is answered No.
        QTimer::singleShot(0, this, [&] {
            // The zero timer fires only once an event loop runs, and the first one here is that of
            // the box opened by Show below.
            worker = std::thread([&] {
                view.Report().AddReportLine("while the box is open");
                added = true;
            });
            auto *answer = new QTimer(this);
            connect(answer, &QTimer::timeout, this, [&, answer] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                // Either condition may come true first, so the timer keeps ticking until the line
                // is in and the box is the active modal widget.
                if (!added || !box)
                    return;
                // Stopped before the click so that no further tick can press a button. The timer
                // is inside its own signal here, hence deleteLater rather than delete.
                answer->stop();
                answer->deleteLater();
                box->button(QMessageBox::No)->click();
            });
            answer->start(5);
        });
        QtMessageBoxes boxes;
        QCOMPARE(boxes.Show(&view, QStringLiteral("Save the address?"), MessageButtons::YesNo),
            MessageAnswer::No);
        worker.join();
        QCOMPARE(Lines(list), QStringList {"while the box is open"});
    }

    void linesFromBothThreadsKeepTheOrderTheyWereAddedIn()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        auto &list = view.Controls().Control<QListWidget>(kIdcReport);
        constexpr int kWorkerLines = 50;
        view.Report().AddReportLine("first");
        std::atomic<bool> done {false};
        std::thread worker([&] {
            for (int i = 0; i < kWorkerLines; ++i)
                view.Report().AddReportLine("worker " + std::to_string(i));
            done = true;
        });
        // Events must be served before the join, because each of the worker's lines waits for this
        // thread.
        QVERIFY(ServeEventsUntil([&] { return done.load(); }));
        worker.join();
        view.Report().AddReportLine("last");
        QStringList expected {"first"};
        // With "first" and "last" around the numbers 0 to 49, the list must hold exactly 52 rows.
        for (int i = 0; i < kWorkerLines; ++i)
            expected << QStringLiteral("worker %1").arg(i);
        expected << "last";
        QCOMPARE(Lines(list), expected);
    }

    void aClosedReportDropsLinesAtOnce()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        auto &list = view.Controls().Control<QListWidget>(kIdcReport);
        fixture.report.Close();
        // No event loop runs here: a worker that waited for one would never return.
        std::thread worker([&] { view.Report().AddReportLine("too late"); });
        worker.join();
        view.Report().AddReportLine("too late as well");
        // Delivers whatever might still be queued, so the count also catches a line that would
        // turn up late.
        QApplication::processEvents();
        QCOMPARE(list.count(), 0);
    }

    void closingReleasesAWorkerWaitingForItsLine()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        auto &list = view.Controls().Control<QListWidget>(kIdcReport);
        std::atomic<bool> returned {false};
        std::thread worker([&] {
            view.Report().AddReportLine("never shown");
            returned = true;
        });
        // The worker is waiting for the user-interface thread, which serves no events here.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QVERIFY(!returned);
        // Close has to come before the join: no events are served here, so nothing else would let
        // the worker go.
        fixture.report.Close();
        worker.join();
        QVERIFY(returned);
        QApplication::processEvents();
        QCOMPARE(list.count(), 0);
    }
};

QTEST_MAIN(ReportThreadTest)
#include "ReportThreadTest.moc"
