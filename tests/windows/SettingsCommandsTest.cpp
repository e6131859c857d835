// Start-up's first-run prompt and the menu's "&Settings" and "&Proxy" open the program's own
// settings dialogs.

#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "res/ResourceIds.h"
#include "settings/SettingsKeys.h"
#include "settings/windows/CConnectionDlg.h"
#include "settings/windows/CProxyDlg.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/app/TestHome.h"
#include "tests/support/ScriptedRemoteAccess.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Notes the title of the next modal dialog of kind T as soon as it runs, and presses its button
// `button`.
template<typename T> class DialogAnswer final : public QObject
{
public:
    explicit DialogAnswer(int button)
    {
        QTimer::singleShot(0, this, [this, button] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            const QWidgetList windows = QApplication::topLevelWidgets();
            mainWindowUp = std::any_of(windows.begin(), windows.end(),
                [](QWidget *widget) { return qobject_cast<CMainFrame *>(widget) != nullptr; });
            dialog->Controls().template Control<QPushButton>(button).click();
        });
    }

    QString title; // empty: no such dialog ran
    bool mainWindowUp = false;
};

struct AppFixture
{
    AppFixture()
    {
        phoneBook.entries = {"Home ISP"};
        phoneBook.storedParams = {"", "book-user", "book-secret"};
    }

    CNimbApp &Make()
    {
        // The program's own settings dialogs.
        app = std::make_unique<CNimbApp>(AppServices {
            .startSocketLayer = [] { return true; },
            .openSettings = [this] { return home.OpenSettings(); },
            .messages = messages,
            .lockKeys = [] { return nullptr; },
            .remoteAccess = phoneBook,
            .looksDirectlyConnected = [this] { return onlineByItself; },
        });
        return *app;
    }

    std::string Stored(const char *key) const
    {
        return home.OpenSettings()->ReadString(SettingsKeys::kSectionProduct, key);
    }

    TestHome home;
    FakeMessageBoxes messages;
    ScriptedRemoteAccess phoneBook;
    bool onlineByItself = false;
    std::unique_ptr<CNimbApp> app;
};

} // namespace

class SettingsCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void theFirstRunPromptOpensTheConnectionDialogBeforeTheMainWindow_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("onlineByItself");
        QTest::addColumn<QString>("isDialUp");
        QTest::newRow("OK") << kIdOk << false << "YES";
        QTest::newRow("OK on a computer online by itself: a direct connection")
            << kIdOk << true << "NO";
        QTest::newRow("Cancel: the next start asks again") << kIdCancel << true << "";
    }

    void theFirstRunPromptOpensTheConnectionDialogBeforeTheMainWindow()
    {
        QFETCH(int, button);
        QFETCH(bool, onlineByItself);
        QFETCH(QString, isDialUp);
        AppFixture fixture;
        fixture.onlineByItself = onlineByItself;
        CNimbApp &app = fixture.Make();
        DialogAnswer<CConnectionDlg> answer(button);
        QVERIFY(app.InitInstance());
        QCOMPARE(fixture.messages.shown.size(), std::size_t(1));
        QCOMPARE(answer.title, QStringLiteral("Please choose a default Internet connection"));
        QVERIFY(!answer.mainWindowUp);
        QCOMPARE(fixture.Stored("isDialUp"), isDialUp.toStdString());
        QCOMPARE(fixture.Stored("Connection"), button == kIdOk ? "Home ISP" : "");
        app.ExitInstance();
    }

    void theMenuOpensTheTwoSettingsDialogs()
    {
        AppFixture fixture;
        fixture.home.OpenSettings()->WriteString(SettingsKeys::kSectionProduct, "isDialUp", "NO");
        CNimbApp &app = fixture.Make();
        QVERIFY(app.InitInstance());
        {
            DialogAnswer<CConnectionDlg> answer(kIdCancel);
            app.MainFrame()->CommandAction(kIdCmdSettings)->trigger();
            QCOMPARE(answer.title, QStringLiteral("Please choose a default Internet connection"));
        }
        {
            DialogAnswer<CProxyDlg> answer(kIdOk);
            app.MainFrame()->CommandAction(kIdCmdProxy)->trigger();
            QCOMPARE(answer.title, QStringLiteral("Proxy Configuration"));
        }
        QCOMPARE(fixture.Stored("UseProxy"), "NO");
        QCOMPARE(fixture.Stored("isDialUp"), "NO");
        app.ExitInstance();
    }
};

QTEST_MAIN(SettingsCommandsTest)
#include "SettingsCommandsTest.moc"
