// The desktop program's own arguments, once the toolkit has taken its options: download
// addresses in order, --minimized, and every other argument named on standard error and left
// out.

#include "app/CommandLine.h"

#include <QtTest>

#include <sstream>

using Words = std::vector<std::string>;

Q_DECLARE_METATYPE(Words)

class CommandLineTest : public QObject
{
    Q_OBJECT

private slots:
    void argumentsAreAddressesOptionsOrNamedAndLeftOut_data()
    {
        QTest::addColumn<Words>("arguments");
        QTest::addColumn<Words>("addresses");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("errors");
        QTest::newRow("none") << Words {} << Words {} << false << "";
        QTest::newRow("two addresses")
            << Words {"https://example.org/a.zip", "ftp://example.org/b.iso"}
            << Words {"https://example.org/a.zip", "ftp://example.org/b.iso"} << false << "";
        QTest::newRow("minimised, as the autostart entry starts it")
            << Words {"--minimized"} << Words {} << true << "";
        QTest::newRow("a word between two addresses")
            << Words {"http://example.org/a.zip", "setup.zip", "http://example.org/b.zip"}
            << Words {"http://example.org/a.zip", "http://example.org/b.zip"} << false
            << "dawnfetch: not an http://, https:// or ftp:// address, not added: setup.zip\n";
        QTest::newRow("a local file")
            << Words {"file:///home/user/a.zip"} << Words {} << false
            << "dawnfetch: not an http://, https:// or ftp:// address, not added: "
               "file:///home/user/a.zip\n";
        QTest::newRow("an unknown option")
            << Words {"--tray", "http://example.org/a.zip"} << Words {"http://example.org/a.zip"}
            << false << "dawnfetch: unknown option --tray\n";
    }

    void argumentsAreAddressesOptionsOrNamedAndLeftOut()
    {
        QFETCH(Words, arguments);
        QFETCH(Words, addresses);
        QFETCH(bool, minimized);
        QFETCH(QString, errors);
        std::ostringstream said;
        const CommandLine line = ReadCommandLine(arguments, said);
        QCOMPARE(line.addresses, addresses);
        QCOMPARE(line.minimized, minimized);
        QCOMPARE(QString::fromStdString(said.str()), errors);
    }
};

QTEST_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
