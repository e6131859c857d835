// The Logins dialog over a real settings file with its own key: what it opens with (nothing, the
// kept logins, a site that asked), a login kept with OK and sealed in the file, its ticks, a
// site that is no site and a login with a line break said on the message line with nothing
// stored, Remove, Cancel, and a host shown as plain text.

#include "res/ResourceIds.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "settings/LoginStore.h"
#include "settings/windows/CLoginsDlg.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

struct Store
{
    TempDir dir;
    FileSettingsStore settings {
        dir.File("Dawnfetch.conf"), std::make_shared<DataProtector>(dir.File("key"), Keyring())};

    std::string FileText() const { return ReadFileText(dir.File("Dawnfetch.conf")); }
};

StoredLogin Login(const char *scheme, const char *host, std::int32_t port, const char *user,
    const char *password, bool overHttp = false, bool unencrypted = false)
{
    StoredLogin login;
    login.scheme = scheme;
    login.host = host;
    login.port = port;
    login.user = user;
    login.password = password;
    login.allowOverHttp = overHttp;
    login.allowUnencrypted = unencrypted;
    return login;
}

QLineEdit &Box(const CLoginsDlg &dialog, int id)
{
    return dialog.Controls().Control<QLineEdit>(id);
}

QCheckBox &Tick(const CLoginsDlg &dialog, int id)
{
    return dialog.Controls().Control<QCheckBox>(id);
}

QListWidget &Sites(const CLoginsDlg &dialog)
{
    return dialog.Controls().Control<QListWidget>(kIdcLoginSites);
}

QString Message(const CLoginsDlg &dialog)
{
    return dialog.Controls().Control<QLabel>(kIdcLoginMessage).text();
}

void Press(const CLoginsDlg &dialog, int id)
{
    dialog.Controls().Control<QPushButton>(id).click();
}

QStringList Rows(const CLoginsDlg &dialog)
{
    QStringList rows;
    for (int row = 0; row < Sites(dialog).count(); ++row)
        rows << Sites(dialog).item(row)->text();
    return rows;
}

} // namespace

class LoginsDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void aLoginTypedAndKeptWithOkIsSealedInTheFile()
    {
        Store store;
        CLoginsDlg dialog(store.settings);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Logins"));
        QCOMPARE(Sites(dialog).count(), 0);
        QVERIFY(Box(dialog, kIdcLoginPassword).echoMode() == QLineEdit::Password);
        Box(dialog, kIdcLoginSite).setText(QStringLiteral("HTTP://Files.Example.org:8080/dir/"));
        Box(dialog, kIdcLoginUser).setText(QStringLiteral("anne"));
        Box(dialog, kIdcLoginPassword).setText(QStringLiteral("s3cr3t \u00e9"));
        Tick(dialog, kIdcLoginAllowHttp).setChecked(true);
        Press(dialog, kIdOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const std::vector<StoredLogin> kept = LoginStore(store.settings).Load();
        QCOMPARE(kept.size(), std::size_t(1));
        QVERIFY(kept[0]
            == Login("http", "files.example.org", 8080, "anne", "s3cr3t \xc3\xa9", true, false));
        const std::string text = store.FileText();
        QVERIFY2(text.find("s3cr3t") == std::string::npos, text.c_str());
        QVERIFY(text.find("protected1:") != std::string::npos);
    }

    void aLoginIsTypedWithTheKeyboardAloneAndEnterKeepsIt()
    {
        Store store;
        CLoginsDlg dialog(store.settings, nullptr, "https://files.example.org:443");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("anne"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &Box(dialog, kIdcLoginPassword));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("s3cr3t"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), &Tick(dialog, kIdcLoginAllowHttp));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(&Box(dialog, kIdcLoginPassword), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const std::vector<StoredLogin> kept = LoginStore(store.settings).Load();
        QCOMPARE(kept.size(), std::size_t(1));
        QVERIFY(kept[0] == Login("https", "files.example.org", 443, "anne", "s3cr3t", true));
    }

    void theKeptLoginsOpenAndChoosingOneFillsTheBoxes()
    {
        Store store;
        QVERIFY(LoginStore(store.settings)
                    .Save({Login("https", "a.example", 443, "anne", "one", true, false),
                        Login("ftp", "::1", 2121, "bob", "two", false, true)}));
        CLoginsDlg dialog(store.settings);
        dialog.show();
        QCOMPARE(Rows(dialog), (QStringList {"https://a.example:443", "ftp://[::1]:2121"}));
        QCOMPARE(Box(dialog, kIdcLoginSite).text(), QString());
        Sites(dialog).setCurrentRow(1);
        QCOMPARE(Box(dialog, kIdcLoginSite).text(), QStringLiteral("ftp://[::1]:2121"));
        QCOMPARE(Box(dialog, kIdcLoginUser).text(), QStringLiteral("bob"));
        QCOMPARE(Box(dialog, kIdcLoginPassword).text(), QStringLiteral("two"));
        QVERIFY(!Tick(dialog, kIdcLoginAllowHttp).isChecked());
        QVERIFY(Tick(dialog, kIdcLoginAllowFtp).isChecked());
        // Saving the site again with another user name replaces its login.
        Box(dialog, kIdcLoginUser).setText(QStringLiteral("carol"));
        Press(dialog, kIdcLoginSave);
        QCOMPARE(Rows(dialog).size(), 2);
        QCOMPARE(dialog.Logins()[1].user, std::string("carol"));
    }

    void aSiteThatAskedOpensWithItsLoginOrWithTheSiteAlone()
    {
        Store store;
        QVERIFY(LoginStore(store.settings).Save({Login("https", "a.example", 443, "anne", "one")}));
        {
            CLoginsDlg dialog(store.settings, nullptr, "https://a.example:443");
            dialog.show();
            QCOMPARE(Sites(dialog).currentRow(), 0);
            QCOMPARE(Box(dialog, kIdcLoginUser).text(), QStringLiteral("anne"));
        }
        {
            CLoginsDlg dialog(store.settings, nullptr, "http://b.example:8080");
            dialog.show();
            QCOMPARE(Sites(dialog).currentRow(), -1);
            QCOMPARE(Box(dialog, kIdcLoginSite).text(), QStringLiteral("http://b.example:8080"));
            QCOMPARE(Box(dialog, kIdcLoginUser).text(), QString());
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            QCOMPARE(QApplication::focusWidget(), &Box(dialog, kIdcLoginUser));
        }
    }

    void whatIsWrongShowsOnTheMessageLineAndNothingIsStored_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString notASite = QStringLiteral("Type the site as http://, https:// or ftp:// and "
                                                "its host, with its port where it has one");
        QTest::newRow("no scheme") << "example.org"
                                   << "anne"
                                   << "x" << notASite;
        QTest::newRow("another scheme") << "gopher://example.org"
                                        << "anne"
                                        << "x" << notASite;
        QTest::newRow("a user part") << "https://anne@example.org"
                                     << "anne"
                                     << "x" << notASite;
        QTest::newRow("a port too high") << "https://example.org:70000"
                                         << "anne"
                                         << "x" << notASite;
        QTest::newRow("no user name") << "https://example.org"
                                      << ""
                                      << "x" << QStringLiteral("Type the user name");
        QTest::newRow("a line break")
            << "https://example.org"
            << "anne"
            << "x\nDELE f" << QStringLiteral("The user name or password holds a line break");
    }

    void whatIsWrongShowsOnTheMessageLineAndNothingIsStored()
    {
        QFETCH(QString, site);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        Store store;
        CLoginsDlg dialog(store.settings);
        dialog.show();
        Box(dialog, kIdcLoginSite).setText(site);
        Box(dialog, kIdcLoginUser).setText(user);
        Box(dialog, kIdcLoginPassword).setText(password);
        Press(dialog, kIdOk);
        QCOMPARE(Message(dialog), message);
        QVERIFY(dialog.isVisible());
        QVERIFY(LoginStore(store.settings).Load().empty());
        QVERIFY(store.FileText().find("Logins") == std::string::npos);
    }

    void removeAndOkLeaveNoTraceCancelStoresNothing()
    {
        Store store;
        QVERIFY(LoginStore(store.settings)
                    .Save({Login("https", "a.example", 443, "anne", "one"),
                        Login("https", "b.example", 443, "bertrand", "two")}));
        {
            CLoginsDlg dialog(store.settings);
            dialog.show();
            Sites(dialog).setCurrentRow(0);
            Press(dialog, kIdcLoginRemove);
            QCOMPARE(Rows(dialog), QStringList {"https://b.example:443"});
            Press(dialog, kIdCancel);
        }
        QCOMPARE(LoginStore(store.settings).Load().size(), std::size_t(2));
        {
            CLoginsDlg dialog(store.settings);
            dialog.show();
            Press(dialog, kIdcLoginRemove);
            QCOMPARE(Message(dialog), QStringLiteral("Choose a site in the list first"));
            Sites(dialog).setCurrentRow(1);
            Press(dialog, kIdcLoginRemove);
            Press(dialog, kIdOk);
        }
        QCOMPARE(LoginStore(store.settings).Load().size(), std::size_t(1));
        QVERIFY(store.FileText().find("bertrand") == std::string::npos);
    }

    void aHostIsShownAsPlainText()
    {
        Store store;
        QVERIFY(LoginStore(store.settings).Save({Login("https", "<b>bold&amp;", 443, "u", "p")}));
        CLoginsDlg dialog(store.settings);
        dialog.show();
        QCOMPARE(Rows(dialog), QStringList {"https://<b>bold&amp;:443"});
        QCOMPARE(dialog.Controls().Control<QLabel>(kIdcLoginMessage).textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(LoginsDialogTest)
#include "LoginsDialogTest.moc"
