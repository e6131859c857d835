// The status icon on the panel: its menu, its tooltip following the status bar, the close that
// keeps the program in the panel, and a desktop where no panel takes the icon.

#include "app/PanelIcon.h"
#include "app/CDownView.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/app/TestHome.h"
#include "tests/support/FakeRemoteAccess.h"

#include <QAction>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

// Runs the whole program object with fake services and checks how the panel icon, the main window
// and the download list act on each other. PanelFixture decides whether a panel exists, answers
// the message boxes and starts the program; a test then triggers the icon's menu actions or closes
// the window. The outcome is read from the recorded boxes, the window's visibility, the list's
// state and the settings. Tests clear the recorded boxes just before the close or quit they
// examine, so that earlier ones do not count.
constexpr const char *kExitQuestion =
    "You are about to exit Dawnfetch.\r\r\nIf you have scheduled a download, it will be cancelled";
constexpr const char *kKeepInPanel = "Keep Dawnfetch running in the panel?";

// The program with a panel there or not, answering Yes or No to the panel's question and Cancel
// to the exit question, so that the program stays.
struct PanelFixture
{
    // The lambdas below capture this, so a fixture must stay where it was built.
    explicit PanelFixture(bool panel)
    {
        services = std::make_unique<AppServices>(AppServices {
            [] { return true; },
            [this] { return home.OpenSettings(); },
            messages,
            [](auto &&...) {},
            [](auto &&...) {},
            []() -> std::unique_ptr<LockKeyState> { return nullptr; },
            remoteAccess,
        });
        // Set before the program is built from these services, so that it starts with the panel
        // there or not.
        services->panelThere = [panel] { return panel; };
        // The panel's question is told apart by its Yes and No buttons. keepAnswer is read when
        // the box appears, so a test can still change it after construction.
        messages.answer = [this](const FakeMessageBoxes::Shown &box) {
            return box.buttons == MessageButtons::YesNo ? keepAnswer : MessageAnswer::Cancel;
        };
        // Written before InitInstance, into the same home from which the program opens its
        // settings.
        home.OpenSettings()->WriteString("Dawnfetch", "isDialUp", "NO");
        app = std::make_unique<CNimbApp>(*services);
        // The result is kept because a failing QVERIFY here would merely leave the constructor;
        // each test checks it first.
        started = app->InitInstance();
    }

    CMainFrame &Frame() const { return *app->MainFrame(); }
    DownloadListRunner &List() const { return Frame().View()->List(); }
    // Two entries wait in a stopped list: nothing starts.
    void WaitingEntries() const
    {
        // The list is stopped before the entries go in; the other way round, an entry could start
        // at once.
        List().StopList();
        List().AddAfterPrevious({"http://h/one.zip", "http://h/two.zip"});
    }

    // The home and the fakes come before the services and the program that refer to them, so they
    // are destroyed after both.
    TestHome home;
    FakeMessageBoxes messages;
    FakeRemoteAccess remoteAccess;
    MessageAnswer keepAnswer = MessageAnswer::Yes;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<CNimbApp> app;
    bool started = false;
};

} // namespace

class PanelIconTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutAPanelThereIsNoIconAndTheCloseAsksTheExitQuestion()
    {
        PanelFixture fixture(false);
        QVERIFY(fixture.started);
        QCOMPARE(fixture.app->Panel(), nullptr);
        // Entries wait here, which with a panel would bring up the panel's question; without one
        // the exit question must come alone.
        fixture.WaitingEntries();
        fixture.Frame().show();
        fixture.messages.shown.clear();
        fixture.Frame().close();
        QCOMPARE(fixture.messages.shown.size(), 1u);
        QVERIFY(fixture.messages.shown[0].text.startsWith(QString::fromUtf8(kExitQuestion)));
        // The fixture answers Cancel to the exit question, so the close is refused and the window
        // stays.
        QVERIFY(fixture.Frame().isVisible());
    }

    void theMenuShowsTheWindowOpensTheListStopsAndStartsItAndQuits()
    {
        PanelFixture fixture(true);
        QVERIFY(fixture.started);
        PanelIcon *panel = fixture.app->Panel();
        QVERIFY(panel);
        QStringList texts;
        // actions() lists hidden actions too, so both Stop and Start appear in the texts although
        // one of them is shown at a time.
        for (const QAction *action : panel->Menu().actions()) {
            if (!action->isSeparator())
                texts << action->text();
        }
        QCOMPARE(
            texts, (QStringList {"&Show", "&Download List", "S&top List", "Start L&ist", "&Quit"}));
        QAction *stop = panel->CommandAction(kIdCmdStopList);
        QAction *start = panel->CommandAction(kIdCmdStartList);
        QVERIFY(stop->isVisible());
        QVERIFY(!start->isVisible());

        stop->trigger();
        QVERIFY(fixture.List().List().held);
        // The visibility of Stop and Start follows the list's held state when this runs, so it is
        // called before the two checks.
        panel->UpdateListCommands();
        QVERIFY(!stop->isVisible());
        QVERIFY(start->isVisible());
        start->trigger();
        QVERIFY(!fixture.List().List().held);

        fixture.Frame().hide();
        panel->CommandAction(kIdCmdShowWindow)->trigger();
        QVERIFY(fixture.Frame().isVisible());

        panel->CommandAction(kIdCmdDownloadList)->trigger();
        const auto visibleList = [] {
            // The list window is looked for by title among all top-level widgets, so the check
            // does not depend on who owns it.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->windowTitle() == QStringLiteral("Download List"))
                    return true;
            }
            return false;
        };
        QVERIFY(visibleList());

        // Quit asks the exit question even with entries waiting: no question of the panel.
        fixture.WaitingEntries();
        fixture.messages.shown.clear();
        // Cancel keeps the program alive after Quit, so the recorded question can still be read.
        panel->CommandAction(kIdCmdAppExit)->trigger();
        QCOMPARE(fixture.messages.shown.size(), 1u);
        QVERIFY(fixture.messages.shown[0].text.startsWith(QString::fromUtf8(kExitQuestion)));
    }

    void theTooltipSaysWhatTheStatusBarSays()
    {
        PanelFixture fixture(true);
        QVERIFY(fixture.started);
        PanelIcon &panel = *fixture.app->Panel();
        QLabel &pane = *fixture.Frame().StatusPane(0);
        // Tooltip and pane must agree from the start, before any status change has been passed on.
        QCOMPARE(panel.ToolTip(), pane.text());
        QCOMPARE(panel.ToolTip(), QStringLiteral("Ready"));
        // An entry for later waits in the form.
        JobFormValues later;
        later.m_strAddressText = "http://h/later.zip";
        later.m_strHourText = "1";
        later.m_strMinuteText = "00";
        later.m_nAmPm = kAmPmAm;
        later.m_strRetriesText = "3";
        QVERIFY(fixture.List().AddEntry(later));
        // "… 1:00 AM", or "… 1:00 AM tomorrow" once 1:00 AM has passed today.
        QTRY_VERIFY(panel.ToolTip().startsWith(QStringLiteral("Waiting to start at 1:00 AM")));
        QCOMPARE(panel.ToolTip(), pane.text());
        fixture.Frame().View()->OnCancelJob();
        QTRY_COMPARE(panel.ToolTip(), pane.text());
    }

    void theFirstCloseWhileTheListWaitsAsksToKeepRunningInThePanel_data()
    {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("Yes hides the window")
            << true << MessageAnswer::Yes << QStringList {kKeepInPanel} << true;
        QTest::newRow("No asks the exit question")
            << true << MessageAnswer::No << QStringList {kKeepInPanel, "exit"} << false;
        QTest::newRow("nothing waits: the exit question")
            << false << MessageAnswer::Yes << QStringList {"exit"} << false;
    }

    void theFirstCloseWhileTheListWaitsAsksToKeepRunningInThePanel()
    {
        QFETCH(bool, waiting);
        QFETCH(MessageAnswer, answer);
        QFETCH(QStringList, asked);
        QFETCH(bool, hidden);
        PanelFixture fixture(true);
        QVERIFY(fixture.started);
        fixture.keepAnswer = answer;
        if (waiting)
            fixture.WaitingEntries();
        fixture.Frame().show();
        fixture.messages.shown.clear();
        QSignalSpy closed(&fixture.Frame(), &CMainFrame::Closed);
        fixture.Frame().close();
        QStringList texts;
        for (const FakeMessageBoxes::Shown &box : fixture.messages.shown)
            texts << (box.text.startsWith(QString::fromUtf8(kExitQuestion)) ? "exit" : box.text);
        QCOMPARE(texts, asked);
        QCOMPARE(fixture.Frame().isVisible(), !hidden);
        QCOMPARE(closed.count(), 0);
        QCOMPARE(fixture.home.OpenSettings()->ReadString("Settings", "KeepInPanel"),
            std::string(hidden ? "YES" : ""));
        if (!hidden)
            return;
        // Remembered: the next close hides the window without a question.
        fixture.Frame().show();
        fixture.messages.shown.clear();
        fixture.Frame().close();
        QVERIFY(fixture.messages.shown.empty());
        QVERIFY(!fixture.Frame().isVisible());
    }
};

QTEST_MAIN(PanelIconTest)
#include "PanelIconTest.moc"
