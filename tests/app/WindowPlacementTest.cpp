// The ten-number "WindowPos" text: read as its format reads it, written back the same way.

#include "app/WindowPlacement.h"

#include <QtTest>

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void readsTheTenNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("rewritten"); // as written back after reading
        QTest::newRow("normal") << "0,1,-1,-1,-1,-1,100,100,700,500" << true
                                << "0,1,-1,-1,-1,-1,100,100,700,500";
        QTest::newRow("maximised")
            << "2,3,-1,-1,-8,-8,10,20,810,620" << true << "2,3,-1,-1,-8,-8,10,20,810,620";
        QTest::newRow("blanks before numbers")
            << " 0, 1,-1,-1,-1,-1, 100,100,700,+500" << true << "0,1,-1,-1,-1,-1,100,100,700,500";
        QTest::newRow("text after the tenth")
            << "0,1,-1,-1,-1,-1,1,2,3,4,5,junk" << true << "0,1,-1,-1,-1,-1,1,2,3,4";
        QTest::newRow("a minus on an unsigned field wraps")
            << "-1,1,0,0,0,0,0,0,0,0" << true << "4294967295,1,0,0,0,0,0,0,0,0";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("nine numbers") << "0,1,-1,-1,-1,-1,100,100,700" << false << "";
        QTest::newRow("not numbers") << "left,top,right,bottom" << false << "";
        QTest::newRow("a blank before a comma")
            << "0 ,1,-1,-1,-1,-1,100,100,700,500" << false << "";
        QTest::newRow("semicolons") << "0;1;-1;-1;-1;-1;100;100;700;500" << false << "";
        QTest::newRow("a sign without digits") << "0,1,-,-1,-1,-1,100,100,700,500" << false << "";
        QTest::newRow("too big for its field")
            << "0,1,-1,-1,-1,-1,100,100,700,99999999999" << false << "";
    }

    void readsTheTenNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(QString, rewritten);
        WindowPlacement placement;
        placement.left = 12345;
        QCOMPARE(ParseWindowPlacement(text.toStdString(), placement), read);
        if (read)
            QCOMPARE(QString::fromStdString(FormatWindowPlacement(placement)), rewritten);
        else
            QCOMPARE(placement.left, 12345); // untouched
    }

    void writesTheLongestNumbersWhole()
    {
        WindowPlacement placement {4294967295u, 4294967295u, -2147483647 - 1, -2147483647 - 1,
            -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1,
            -2147483647 - 1};
        const std::string text = FormatWindowPlacement(placement);
        QCOMPARE(text.size(), std::size_t(2 * 10 + 8 * 11 + 9));
        WindowPlacement back;
        QVERIFY(ParseWindowPlacement(text, back));
        QCOMPARE(back, placement);
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
