// The progress report's time column: each line shows the time it was added, in a column of its
// own, while the line's text stays as it was added.

#include "app/ListBoxReport.h"
#include "app/ReportTimeDelegate.h"
#include "tests/support/FakeClock.h"

#include <QImage>
#include <QListWidget>
#include <QtTest>

namespace {

// The row of `item` as drawn, from the start of its line's column to the right edge.
QImage LineColumn(QListWidget &list, const QImage &shown, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(&list);
    const QRect rect = list.visualItemRect(list.item(row));
    const int column = ReportTimeDelegate::ColumnWidth(option);
    // The viewport's origin within the grabbed list.
    const QPoint origin = list.viewport()->mapTo(&list, QPoint(0, 0));
    return shown.copy(rect.translated(origin).adjusted(column, 0, 0, 0));
}

} // namespace

class ReportTimeTest : public QObject
{
    Q_OBJECT

private slots:
    void eachLineKeepsItsTextAndShowsTheTimeItWasAdded()
    {
        FakeClock clock;
        ListBoxReport report(clock);
        QListWidget list;
        report.Attach(&list);
        clock.Set(1, 5);
        report.AddReportLine("Connecting to 127.0.0.1");
        clock.Set(12, 30);
        report.AddReportLine("Download complete.");
        clock.m_now.reset();
        report.AddReportLine("No time to show");
        QCOMPARE(list.count(), 3);
        const struct
        {
            QString text;
            QString time;
            QString heard;
        } expected[] = {
            {"Connecting to 127.0.0.1", "1:05 AM", "1:05 AM Connecting to 127.0.0.1"},
            {"Download complete.", "12:30 PM", "12:30 PM Download complete."},
            {"No time to show", "", "No time to show"},
        };
        for (int row = 0; row < 3; ++row) {
            const QListWidgetItem &item = *list.item(row);
            QCOMPARE(item.text(), expected[row].text);
            QCOMPARE(item.data(ReportTimeDelegate::kTimeRole).toString(), expected[row].time);
            QCOMPARE(item.data(Qt::AccessibleTextRole).toString(), expected[row].heard);
        }
        report.ClearReport();
        QCOMPARE(list.count(), 0);
    }

    void linesStartInTheSameColumnWhateverTheTimesWidth()
    {
        FakeClock clock;
        ListBoxReport report(clock);
        QListWidget list;
        list.resize(400, 120);
        report.Attach(&list);
        clock.Set(1, 5);
        report.AddReportLine("Download complete.");
        clock.Set(12, 30);
        report.AddReportLine("Download complete.");
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Neither row drawn as the current one.
        list.setCurrentIndex(QModelIndex());
        const QImage shown = list.grab().toImage();
        const QRect first = list.visualItemRect(list.item(0));
        const QPoint origin = list.viewport()->mapTo(&list, QPoint(0, 0));
        // The times differ, so the rows do; the lines' column is the same in both.
        QVERIFY(shown.copy(first.translated(origin))
            != shown.copy(list.visualItemRect(list.item(1)).translated(origin)));
        const QImage firstLine = LineColumn(list, shown, 0);
        QVERIFY(!firstLine.isNull());
        QCOMPARE(firstLine, LineColumn(list, shown, 1));
        // The line is drawn there, not left out.
        QImage blank(firstLine.size(), firstLine.format());
        blank.fill(firstLine.pixel(firstLine.width() - 1, 0));
        QVERIFY(firstLine != blank);
    }

    void aRowIsWideEnoughForItsTimeAndItsLine()
    {
        FakeClock clock;
        ListBoxReport report(clock);
        QListWidget list;
        report.Attach(&list);
        report.AddReportLine("Download complete.");
        QStyleOptionViewItem option;
        option.initFrom(&list);
        const QModelIndex index = list.model()->index(0, 0);
        const int withTime = list.itemDelegate()->sizeHint(option, index).width();
        QVERIFY(withTime >= option.fontMetrics.horizontalAdvance("12:00 PM Download complete."));
    }
};

QTEST_MAIN(ReportTimeTest)
#include "ReportTimeTest.moc"
