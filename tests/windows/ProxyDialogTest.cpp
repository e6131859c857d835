// The proxy configuration dialog: what it opens with, OK's writes in order, "yes" rewritten as
// "NO", the boxes the check box enables, the four-character port boxes, and Cancel.

#include "res/ResourceIds.h"
#include "settings/windows/CProxyDlg.h"
#include "tests/windows/RecordingSettings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QLineEdit &Box(CProxyDlg &dialog, int id)
{
    return dialog.Controls().Control<QLineEdit>(id);
}

QCheckBox &UseProxy(CProxyDlg &dialog)
{
    return dialog.Controls().Control<QCheckBox>(kIdcUseProxy);
}

void PressOk(CProxyDlg &dialog)
{
    dialog.Controls().Control<QPushButton>(kIdOk).click();
}

} // namespace

class ProxyDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void anEmptyStoreOpensClearedAndOkStoresNoAndEmptyTexts()
    {
        RecordingSettings settings;
        CProxyDlg dialog(settings);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Proxy Configuration"));
        QVERIFY(!UseProxy(dialog).isChecked());
        for (const int id : {kIdcHttpProxy, kIdcFtpProxy, kIdcHttpProxyPort, kIdcFtpProxyPort})
            QCOMPARE(Box(dialog, id).text(), QString());
        QVERIFY(settings.writes.isEmpty());
        PressOk(dialog);
        QCOMPARE(settings.writes,
            (QStringList {"HTTPaddr=", "FTPaddr=", "HTTPport=", "FTPport=", "UseProxy=NO"}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void theStoredValuesOpenInTheirBoxesAndOkWritesThemInOrder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("written");
        QTest::newRow("YES") << "YES" << true << "YES";
        QTest::newRow("yes in lower case is off, and is rewritten") << "yes" << false << "NO";
        QTest::newRow("Yes") << "Yes" << false << "NO";
        QTest::newRow("NO") << "NO" << false << "NO";
    }

    void theStoredValuesOpenInTheirBoxesAndOkWritesThemInOrder()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        QFETCH(QString, written);
        RecordingSettings settings;
        settings.Put("UseProxy", stored.toStdString());
        settings.Put("HTTPaddr", "proxy.example.org");
        settings.Put("FTPaddr", "10.0.0.8");
        settings.Put("HTTPport", "3128");
        settings.Put("FTPport", "21");
        CProxyDlg dialog(settings);
        dialog.show();
        QCOMPARE(UseProxy(dialog).isChecked(), ticked);
        QCOMPARE(Box(dialog, kIdcHttpProxy).isEnabled(), ticked);
        QCOMPARE(Box(dialog, kIdcHttpProxy).text(), QStringLiteral("proxy.example.org"));
        QCOMPARE(Box(dialog, kIdcFtpProxy).text(), QStringLiteral("10.0.0.8"));
        QCOMPARE(Box(dialog, kIdcHttpProxyPort).text(), QStringLiteral("3128"));
        QCOMPARE(Box(dialog, kIdcFtpProxyPort).text(), QStringLiteral("21"));
        PressOk(dialog);
        QCOMPARE(settings.writes,
            (QStringList {"HTTPaddr=proxy.example.org", "FTPaddr=10.0.0.8", "HTTPport=3128",
                "FTPport=21", "UseProxy=" + written}));
    }

    void theBoxesGoWithTheCheckBoxAndTheirValuesAreStoredEitherWay()
    {
        RecordingSettings settings;
        CProxyDlg dialog(settings);
        dialog.show();
        const int boxes[] = {kIdcHttpProxy, kIdcFtpProxy, kIdcHttpProxyPort, kIdcFtpProxyPort};
        // Cleared: the boxes mean nothing.
        for (const int id : boxes)
            QVERIFY(!Box(dialog, id).isEnabled());
        UseProxy(dialog).click();
        for (const int id : boxes)
            QVERIFY(Box(dialog, id).isEnabled());
        Box(dialog, kIdcHttpProxy).setText(QStringLiteral("cache"));
        Box(dialog, kIdcHttpProxyPort).setText(QStringLiteral("8080"));
        // Cleared again: disabled, and still holding what was typed.
        UseProxy(dialog).click();
        for (const int id : boxes)
            QVERIFY(!Box(dialog, id).isEnabled());
        QCOMPARE(Box(dialog, kIdcHttpProxy).text(), QStringLiteral("cache"));
        PressOk(dialog);
        QCOMPARE(settings.writes,
            (QStringList {
                "HTTPaddr=cache", "FTPaddr=", "HTTPport=8080", "FTPport=", "UseProxy=NO"}));
    }

    void aFifthCharacterInAPortBoxHasNoEffect_data()
    {
        QTest::addColumn<int>("port");
        QTest::newRow("HTTP port") << kIdcHttpProxyPort;
        QTest::newRow("FTP port") << kIdcFtpProxyPort;
    }

    void aFifthCharacterInAPortBoxHasNoEffect()
    {
        QFETCH(int, port);
        RecordingSettings settings;
        CProxyDlg dialog(settings);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        UseProxy(dialog).click();
        QLineEdit &box = Box(dialog, port);
        box.setFocus();
        QTest::keyClicks(&box, QStringLiteral("80801"));
        QCOMPARE(box.text(), QStringLiteral("8080"));
        // Any four characters will do: nothing checks them.
        box.clear();
        QTest::keyClicks(&box, QStringLiteral("ab:c"));
        QCOMPARE(box.text(), QStringLiteral("ab:c"));
        // The address boxes have no limit.
        QLineEdit &address = Box(dialog, kIdcHttpProxy);
        address.setFocus();
        QTest::keyClicks(&address, QString(300, QLatin1Char('h')));
        QCOMPARE(address.text().size(), 300);
    }

    void cancelAfterEditingLeavesTheKeysAsTheyWere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
        QTest::newRow("Escape") << "escape";
    }

    void cancelAfterEditingLeavesTheKeysAsTheyWere()
    {
        QFETCH(QString, how);
        RecordingSettings settings;
        settings.Put("UseProxy", "YES");
        settings.Put("HTTPaddr", "proxy.example.org");
        CProxyDlg dialog(settings);
        dialog.show();
        UseProxy(dialog).click();
        Box(dialog, kIdcHttpProxy).setText(QStringLiteral("other"));
        Box(dialog, kIdcFtpProxyPort).setText(QStringLiteral("99"));
        if (how == "cancel")
            dialog.Controls().Control<QPushButton>(kIdCancel).click();
        else if (how == "close")
            dialog.close();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(settings.writes.isEmpty());
        QCOMPARE(settings.Get("UseProxy"), "YES");
        QCOMPARE(settings.Get("HTTPaddr"), "proxy.example.org");
    }

    void theProxiesLoginsOpenInTheirBoxesAndOnlyChangedOnesAreWrittenPasswordsProtected()
    {
        RecordingSettings settings;
        settings.Put("UseProxy", "YES");
        settings.Put("HTTPuser", "proxyuser");
        settings.PutProtected("HTTPpassword", "pr0xy");
        CProxyDlg dialog(settings);
        dialog.show();
        QCOMPARE(Box(dialog, kIdcHttpProxyUser).text(), QStringLiteral("proxyuser"));
        QCOMPARE(Box(dialog, kIdcHttpProxyPassword).text(), QStringLiteral("pr0xy"));
        QCOMPARE(Box(dialog, kIdcFtpProxyUser).text(), QString());
        for (const int id : {kIdcHttpProxyPassword, kIdcFtpProxyPassword})
            QVERIFY(Box(dialog, id).echoMode() == QLineEdit::Password);
        UseProxy(dialog).setChecked(false);
        for (const int id :
            {kIdcHttpProxyUser, kIdcHttpProxyPassword, kIdcFtpProxyUser, kIdcFtpProxyPassword})
            QVERIFY(!Box(dialog, id).isEnabled());
        UseProxy(dialog).setChecked(true);
        Box(dialog, kIdcFtpProxyUser).setText(QStringLiteral("ftpuser"));
        Box(dialog, kIdcFtpProxyPassword).setText(QStringLiteral("ftp secret"));
        PressOk(dialog);
        QCOMPARE(settings.writes.mid(5),
            (QStringList {"FTPuser=ftpuser", "protected FTPpassword=ftp secret"}));
        // Kept protected: the plain reading never gives the password.
        QVERIFY(settings.Get("FTPpassword") != "ftp secret");
    }
};

QTEST_MAIN(ProxyDialogTest)
#include "ProxyDialogTest.moc"
