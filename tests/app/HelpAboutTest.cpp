// The help window: the whole guide, modeless, several at once, and its resize; the about box.

#include "app/CAboutDlg.h"
#include "app/CHelpDlg.h"
#include "app/HelpText.h"
#include "res/QtMessageBoxes.h"
#include "res/ResourceIds.h"
#include "tests/support/MemorySettingsStore.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

namespace {

// The settings the help windows of a test share.
MemorySettingsStore &Settings()
{
    // The function-local static lives until the program ends, so what one window stores in it is
    // there for a later test's window. A test that needs a fresh start passes its own store to
    // OpenHelp().
    static MemorySettingsStore settings;
    return settings;
}

// The window has no parent to delete it: a caller either closes it, upon which it deletes itself,
// or deletes it by hand. A store passed in must outlive the window.
CHelpDlg *OpenHelp(SettingsStore &settings = Settings())
{
    auto *help = new CHelpDlg(settings);
    help->m_strHelpText = JoinedHelpText();
    help->Create();
    return help;
}

} // namespace

class HelpAboutTest : public QObject
{
    Q_OBJECT

private slots:
    void theGuideIsJoinedFromItsFourPiecesWithItsLineEnds()
    {
        const std::string guide = JoinedHelpText();
        QVERIFY(guide.starts_with("HOW  TO  USE  Dawnfetch 2.5\r\r\n"));
        // Every line break is "\r\r\n", and no other carriage return or line feed is left.
        std::size_t lineFeeds = 0;
        std::size_t breaks = 0;
        for (std::size_t at = guide.find('\n'); at != std::string::npos;
             at = guide.find('\n', at + 1)) {
            ++lineFeeds;
            // `at` is unsigned, so `at >= 2` has to come first: for a line feed at position 1, `at
            // - 2` would wrap to a huge number and compare() would throw std::out_of_range.
            if (at >= 2 && guide.compare(at - 2, 3, "\r\r\n") == 0)
                ++breaks;
        }
        QCOMPARE(breaks, lineFeeds);
        // Two carriage returns for each line feed leave no room for a stray one: "a\r\r\nb\r" has
        // one feed but three returns. std::count gives a signed result, hence the cast.
        QCOMPARE(std::count(guide.begin(), guide.end(), '\r'), std::ptrdiff_t(2 * lineFeeds));
        for (const char *heading : {"GETTING STARTED", "COLLECTING DOWNLOAD ADDRESSES",
                 "BEGINNER SCHEDULING", "ADVANCED SCHEDULING", "IMPORTANT:", "WARNING!!",
                 "YOU MUST:", "THE DOWNLOAD LIST", "THE NIGHT'S SETTINGS", "WHERE YOUR FILES GO",
                 "WHEN THE DOWNLOAD IS DONE", "RESUMING", "CHECKSUMS", "OTHER WAYS IN",
                 "THE PANEL ICON", "THE NIGHT'S SUMMARY", "CONTACT"})
            QVERIFY2(guide.find(heading) != std::string::npos, heading);
    }

    void eachHelpCommandOpensAnotherModelessWindowWithTheWholeGuide()
    {
        // A QPointer turns null when its window is destroyed, so the test can watch the window
        // delete itself without touching freed memory.
        QPointer<CHelpDlg> first = OpenHelp();
        QPointer<CHelpDlg> second = OpenHelp();
        // The box holds the guide as DisplayText() converts it, so the expected text takes the
        // same way instead of being compared with its raw line ends.
        const QString shown = QtMessageBoxes::DisplayText(QString::fromStdString(JoinedHelpText()));
        for (CHelpDlg *help : {first.data(), second.data()}) {
            QVERIFY(help->isVisible());
            QVERIFY(!help->isModal());
            QCOMPARE(help->windowTitle(), QStringLiteral("Dawnfetch \u2013 Help"));
            QCOMPARE(help->parentWidget(), nullptr);
            auto &text = help->Controls().Control<QPlainTextEdit>(kIdcHelpText);
            QCOMPARE(text.toPlainText(), shown);
            QVERIFY(text.isReadOnly());
            QCOMPARE(text.textCursor().position(), 0);
            QCOMPARE(text.verticalScrollBar()->value(), 0);
            QCOMPARE(text.lineWrapMode(), QPlainTextEdit::NoWrap);
        }
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Closing one leaves the other; a closed one is gone.
        first->Controls().Control<QPushButton>(kIdOk).click();
        QTRY_VERIFY(first.isNull());
        QVERIFY(second && second->isVisible());
        QTest::keyClick(second.data(), Qt::Key_Escape);
        QTRY_VERIFY(second.isNull());
    }

    void theResizeFillsTheWidthAndCentresTheButton_data()
    {
        // Two rows carry markers, not sizes: 0 by 0 stands for the size the window was created
        // with, and a height of -1 for the button's height. Both are known only once a window
        // exists, so the test fills them in.
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::newRow("as created") << 0 << 0;
        QTest::newRow("wider") << 1000 << 300;
        QTest::newRow("odd width") << 601 << 250;
        QTest::newRow("full screen width") << 1920 << 1080;
        QTest::newRow("just the button's height") << 500 << -1;
        QTest::newRow("lower than the button") << 500 << 5;
        QTest::newRow("no height at all") << 300 << 0;
    }

    void theResizeFillsTheWidthAndCentresTheButton()
    {
        QFETCH(int, cx);
        QFETCH(int, cy);
        QPointer<CHelpDlg> help = OpenHelp();
        auto &text = help->Controls().Control<QPlainTextEdit>(kIdcHelpText);
        auto &ok = help->Controls().Control<QPushButton>(kIdOk);
        const QSize button = ok.size();
        if (cx == 0 && cy == 0) {
            cx = help->width();
            cy = help->height();
        }
        if (cy == -1)
            cy = button.height();
        // Calling OnSize() directly tries the layout's arithmetic alone; the window itself is not
        // resized to these values.
        help->OnSize(cx, cy);
        // For a button 25 high and cy = 5, cy minus the button gives -20: the text box is held at
        // height 0, while the button's top does go to -20 and its lower edge stays on the
        // window's.
        QCOMPARE(text.geometry(), QRect(0, 0, cx, std::max(0, cy - button.height())));
        // The halves are rounded down separately. With cx = 1000 and a button 75 wide the left
        // edge is 500 - 37 = 463, where (1000 - 75) / 2 would give 462.
        QCOMPARE(ok.geometry(),
            QRect(cx / 2 - button.width() / 2, cy - button.height(), button.width(),
                button.height()));
        delete help.data();
    }

    void resizingTheWindowRunsTheLayout()
    {
        QPointer<CHelpDlg> help = OpenHelp();
        auto &text = help->Controls().Control<QPlainTextEdit>(kIdcHelpText);
        auto &ok = help->Controls().Control<QPushButton>(kIdOk);
        const QSize button = ok.size();
        help->resize(900, 400);
        // Here the layout has to be reached through the window's own resize event, so the test
        // waits for the new size before it looks at the controls.
        QTRY_COMPARE(help->size(), QSize(900, 400));
        QCOMPARE(text.geometry(), QRect(0, 0, 900, 400 - button.height()));
        QCOMPARE(ok.geometry().topLeft(), QPoint(450 - button.width() / 2, 400 - button.height()));
        QCOMPARE(ok.size(), button);
        delete help.data();
    }

    void theWindowOpensShowingTheGuidesLinesWhole()
    {
        // A store of its own keeps a size remembered by another test's window from replacing the
        // default size checked here.
        MemorySettingsStore settings;
        QPointer<CHelpDlg> help = OpenHelp(settings);
        auto &text = help->Controls().Control<QPlainTextEdit>(kIdcHelpText);
        // No line is cut at the right edge, and a screenful of lines shows, not six.
        QCOMPARE(text.horizontalScrollBar()->maximum(), 0);
        // The division drops a partly visible line: a viewport 415 pixels high with lines of 16
        // counts as 25.
        const int lines = text.viewport()->height() / text.fontMetrics().lineSpacing();
        QVERIFY2(lines >= CHelpDlg::kShownLines, qPrintable(QString::number(lines)));
        const QSize screen = help->screen()->availableGeometry().size();
        QVERIFY(help->width() <= screen.width() && help->height() <= screen.height());
        // Still resizable.
        QVERIFY(help->minimumSize() != help->maximumSize());
        delete help.data();
    }

    void theSizeTheUserGaveIsRememberedWithinTheScreen_data()
    {
        QTest::addColumn<QSize>("given");
        QTest::addColumn<bool>("onScreen"); // reopened at the same size
        QTest::newRow("smaller") << QSize(500, 300) << true;
        QTest::newRow("larger than the screen") << QSize(9000, 7000) << false;
    }

    void theSizeTheUserGaveIsRememberedWithinTheScreen()
    {
        QFETCH(QSize, given);
        QFETCH(bool, onScreen);
        MemorySettingsStore settings;
        QPointer<CHelpDlg> first = OpenHelp(settings);
        first->resize(given);
        QTRY_COMPARE(first->size(), given);
        first->Controls().Control<QPushButton>(kIdOk).click();
        QTRY_VERIFY(!first);
        // What was stored is only checked to be there; whether it is right shows in the size of
        // the second window, opened from the same store.
        QVERIFY(!settings.ReadString("Settings", "HelpWindowPos").empty());

        QPointer<CHelpDlg> again = OpenHelp(settings);
        const QSize screen = again->screen()->availableGeometry().size();
        // boundedTo() takes the smaller value of width and height separately, so on a screen of
        // 800 by 600 a given 9000 by 7000 comes back as 800 by 600.
        if (onScreen)
            QCOMPARE(again->size(), given);
        else
            QCOMPARE(again->size(), given.boundedTo(screen));
        delete again.data();
    }

    void theAboutBoxIsModalWithTheIconAndTheVersion()
    {
        CAboutDlg about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Dawnfetch"));
        QString shownLine;
        bool iconShown = false;
        bool wasModal = false;
        // exec() blocks until the box closes, so the checks are queued beforehand and run inside
        // its event loop. They only note what they see, for comparison afterwards, and the click
        // on OK at the end is what lets exec() return.
        QTimer::singleShot(0, this, [&] {
            wasModal = QApplication::activeModalWidget() == &about;
            for (const auto &[control, widget] : about.Controls().All()) {
                auto *label = qobject_cast<QLabel *>(widget);
                if (control->kind == ControlKind::Icon)
                    iconShown = label && !label->pixmap().isNull();
                else if (control->kind == ControlKind::Label)
                    shownLine = label->text();
            }
            about.Controls().Control<QPushButton>(kIdOk).click();
        });
        QCOMPARE(about.exec(), int(QDialog::Accepted));
        QVERIFY(wasModal);
        QVERIFY(iconShown);
        QCOMPARE(shownLine, QStringLiteral("Dawnfetch 2.5"));
        QCOMPARE(about.Controls().Control<QPushButton>(kIdOk).isDefault(), true);
    }
};

// QTEST_MAIN supplies main() with the application object and runs the private slots. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(HelpAboutTest)
#include "HelpAboutTest.moc"
