// After a job whose website asked for a login it had none of, the main window offers the
// Logins dialog for that site: the form names the site when such a job ends (against a scripted
// server's 401 after a redirect to it, through the real worker), and nothing after another
// failure; the status bar's button shows it with an accessible name, takes no keys by itself,
// and opens the dialog for the site when pressed.

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/ThreadWorkerStarter.h"
#include "settings/SettingsKeys.h"
#include "settings/windows/CLoginsDlg.h"
#include "tests/app/FormFixture.h"
#include "tests/support/ScriptedRemoteAccess.h"
#include "tests/support/servers/ScriptedServer.h"
#include "transfer/DownloadWorker.h"
#include "transfer/WorkerEnvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

class LoginOfferTest : public QObject
{
    Q_OBJECT

private slots:
    void aJobEndedByA401WithoutALoginNamesItsSite_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::newRow("a 401") << "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic "
                                  "realm=\"x\"\r\nContent-Length: 0\r\n\r\n"
                               << true;
        QTest::newRow("a 404") << "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n" << false;
    }

    void aJobEndedByA401WithoutALoginNamesItsSite()
    {
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        ScriptedServer asking(
            {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send(answer.toStdString())});
        // The job's own server sends it on to the one that answers.
        const std::string site = "http://127.0.0.1:" + std::to_string(asking.Port());
        ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"),
            ScriptStep::Send("HTTP/1.1 302 Found\r\nLocation: " + site
                + "/private/f.bin\r\nContent-Length: 0\r\n\r\n")});
        FormFixture form;
        form.settings->WriteString("Dawnfetch", "isDialUp", "NO");
        WorkerEnvironment environment {*form.settings, form.remoteAccess, {}};
        ThreadWorkerStarter workers(
            [&environment](WorkerParam *param) { DownloadWorker(param, environment); });
        FormServices services = form.Services();
        FormServices real {form.doc, *form.settings, form.report, form.messages, workers,
            form.remoteAccess, form.clock};
        real.requestExit = services.requestExit;
        CDownView view(real);
        view.OnInitialUpdate();
        QSignalSpy spy(&view, &CDownView::LoginAsked);
        view.List().AddAfterPrevious(
            {"http://127.0.0.1:" + std::to_string(server.Port()) + "/f.bin"});
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() == 1, 30000);
        QCOMPARE(spy.at(0).at(0).toString(), asked ? QString::fromStdString(site) : QString());
        QVERIFY(workers.WaitForAll(5s));
    }

    void theStatusBarsOfferOpensTheLoginsDialogForTheSite()
    {
        TestHome home;
        home.OpenSettings()->WriteString(SettingsKeys::kSectionProduct, "isDialUp", "NO");
        FakeMessageBoxes messages;
        ScriptedRemoteAccess phoneBook;
        std::string opened = "(not opened)";
        CNimbApp app(AppServices {
            .startSocketLayer = [] { return true; },
            .openSettings = [&home] { return home.OpenSettings(); },
            .messages = messages,
            .lockKeys = [] { return nullptr; },
            .remoteAccess = phoneBook,
            .openLoginsDialog = [&opened](SettingsStore &, QWidget *,
                                    const std::string &site) { opened = site; },
        });
        QVERIFY(app.InitInstance());
        CMainFrame &frame = *app.MainFrame();
        QPushButton &offer = *frame.LoginOffer();
        QVERIFY(!offer.isVisible());

        emit frame.View()->LoginAsked(QStringLiteral("https://files.example.org:443"));
        QVERIFY(offer.isVisible());
        QCOMPARE(offer.accessibleName(),
            QStringLiteral("Add a login for https://files.example.org:443"));
        // It waits to be pressed: the focus stays where it was.
        QVERIFY(QApplication::focusWidget() != &offer);
        offer.click();
        QCOMPARE(opened, std::string("https://files.example.org:443"));
        QVERIFY(!offer.isVisible());

        // Another job's end takes the offer away.
        emit frame.View()->LoginAsked(QStringLiteral("https://files.example.org:443"));
        emit frame.View()->LoginAsked(QString());
        QVERIFY(!offer.isVisible());

        // The menu's "&Logins" opens it for no site.
        frame.CommandAction(kIdCmdLogins)->trigger();
        QCOMPARE(opened, std::string());
        app.ExitInstance();
    }
};

QTEST_MAIN(LoginOfferTest)
#include "LoginOfferTest.moc"
