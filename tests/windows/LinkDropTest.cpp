// Links dragged onto the main window or the address book: a text/uri-list or a plain text with
// addresses is taken as a copy; anything else is refused. Onto the main window they become
// download list entries, never limited by the Clipboard's pages, and the report and the status
// bar say so; onto the address book they go to its New Addresses page, and of several links onto
// a page with room for fewer, those that fit go in, in order, and the page's message comes once.

#include "app/CMainFrame.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "tests/app/FormFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

constexpr Qt::DropActions kBrowserActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

std::unique_ptr<QMimeData> UriList(const QByteArray &list)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/uri-list"), list);
    data->setText(QString::fromUtf8(list));
    return data;
}

std::unique_ptr<QMimeData> PlainText(const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// What the pointer would show over `target`: whether the drag is taken, and as what.
struct DragAnswer
{
    bool accepted;
    Qt::DropAction action;
};

DragAnswer DragOver(QWidget &target, const QMimeData &data)
{
    QDragEnterEvent enter(QPoint(4, 4), kBrowserActions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDragMoveEvent move(QPoint(5, 5), kBrowserActions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    if (enter.isAccepted() != move.isAccepted())
        qWarning("the drag's enter and move were answered differently");
    return {move.isAccepted(), move.dropAction()};
}

// As a real drop comes: over the target first.
bool Drop(QWidget &target, const QMimeData &data)
{
    DragOver(target, data);
    QDropEvent drop(QPointF(5, 5), kBrowserActions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    // The links are taken once the drop has ended.
    QCoreApplication::sendPostedEvents();
    return drop.isAccepted();
}

QStringList Entries(const listbox &page)
{
    QStringList entries;
    for (int row = 0; row < page.m_lbURLs->count(); ++row)
        entries << page.m_lbURLs->item(row)->text();
    return entries;
}

using Urls = std::vector<std::string>;

// The main window over the form fixture's services.
struct WindowFixture : FormFixture
{
    WindowFixture()
    {
        QVERIFY(frame.Create(Services()));
        // The entries wait: nothing is downloaded.
        View().List().StopList();
        frame.show();
    }

    // The list's addresses, once the dropped links are added.
    Urls Listed() const
    {
        QCoreApplication::processEvents();
        Urls listed;
        for (const ListEntry &entry : View().List().List().entries)
            listed.push_back(entry.address);
        return listed;
    }
    QStringList ReportLines() const
    {
        QStringList lines;
        const auto &list = View().Controls().Control<QListWidget>(kIdcReport);
        for (int row = 0; row < list.count(); ++row)
            lines << list.item(row)->text();
        return lines;
    }

    CDownView &View() const { return *frame.View(); }
    QLineEdit &AddressBox() const { return View().Controls().Control<QLineEdit>(kIdcAddress); }
    listbox &NewPage() const { return View().Clipboard().m_pageNew; }

    std::vector<std::string> StoredNew() const
    {
        std::vector<std::string> stored;
        for (int index = 0; index < 10; ++index) {
            std::string url = settings->ReadString("SavedURLs", "BinURL" + std::to_string(index));
            if (!url.empty())
                stored.push_back(url);
        }
        return stored;
    }
    void StoreNew(int count)
    {
        for (int index = 0; index < count; ++index)
            settings->WriteString("SavedURLs", "BinURL" + std::to_string(index),
                "http://old.example/" + std::to_string(index) + ".zip");
    }

    CMainFrame frame {*settings, messages, [](int) {}, nullptr};
};

} // namespace

class LinkDropTest : public QObject
{
    Q_OBJECT

private slots:
    void dragsWithoutADownloadAddressAreRefused_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a link") << "text/uri-list" << QByteArray("https://example.org/a.zip\r\n")
                                << true;
        QTest::newRow("a text with an address among its words")
            << "text/plain" << QByteArray("get ftp://example.org/b.iso tonight") << true;
        QTest::newRow("a file from the file manager")
            << "text/uri-list" << QByteArray("file:///home/user/a.zip\r\n") << false;
        QTest::newRow("a text without an address")
            << "text/plain" << QByteArray("setup.zip from example.org") << false;
        QTest::newRow("a picture") << "image/png" << QByteArray("\x89PNG\r\n") << false;
        QTest::newRow("nothing") << "text/plain" << QByteArray() << false;
    }

    void dragsWithoutADownloadAddressAreRefused()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        WindowFixture fixture;
        QMimeData data;
        data.setData(format, content);
        // The window, an edit box that would take any text of its own, and the report.
        for (QWidget *target :
            {static_cast<QWidget *>(&fixture.frame), static_cast<QWidget *>(&fixture.AddressBox()),
                static_cast<QWidget *>(
                    &fixture.View().Controls().Control<QListWidget>(kIdcReport))}) {
            const DragAnswer answer = DragOver(*target, data);
            QCOMPARE(answer.accepted, accepted);
            if (accepted)
                QCOMPARE(answer.action, Qt::CopyAction);
        }
        QCOMPARE(Drop(fixture.frame, data), accepted);
        QCOMPARE(fixture.Listed().size(), accepted ? 1u : 0u);
    }

    void linksDroppedOntoTheMainWindowBecomeListEntries()
    {
        WindowFixture fixture;
        fixture.AddressBox().setText(QStringLiteral("typed before"));
        QVERIFY(Drop(fixture.AddressBox(),
            *UriList("# two links\r\nhttps://example.org/one.zip\r\nfile:///tmp/x\r\n"
                     "ftp://example.org/two.iso\r\n")));
        QCOMPARE(
            fixture.Listed(), (Urls {"https://example.org/one.zip", "ftp://example.org/two.iso"}));
        QCOMPARE(fixture.ReportLines(), QStringList {"Added 2 downloads to the list"});
        QCOMPARE(fixture.frame.statusBar()->currentMessage(),
            QStringLiteral("Added 2 downloads to the list"));
        // The box keeps what was typed, and the Clipboard's pages are left as they are.
        QCOMPARE(fixture.AddressBox().text(), QStringLiteral("typed before"));
        QCOMPARE(fixture.StoredNew(), Urls {});
        QVERIFY(fixture.messages.shown.empty());

        // The words of a text that are not addresses are left out.
        QVERIFY(Drop(
            fixture.frame, *PlainText(QStringLiteral("mirror: http://m.example/3.deb (fast)"))));
        QCOMPARE(fixture.Listed().back(), "http://m.example/3.deb");
        QCOMPARE(fixture.Listed().size(), 3u);
        QCOMPARE(fixture.frame.statusBar()->currentMessage(),
            QStringLiteral("Added 1 download to the list"));
    }

    void whileAJobIsAcceptedTheAddressBoxKeepsItsAddress()
    {
        WindowFixture fixture;
        fixture.AddressBox().setText(QStringLiteral("http://host/job.zip"));
        fixture.View().Controls().Control<QLineEdit>(kIdcHour).setText(QStringLiteral("11"));
        fixture.View().OnAcceptJob();
        QVERIFY(fixture.View().Host().IsTimerRunning());
        // Onto the window, and onto the address box, which is disabled now.
        QVERIFY(!fixture.AddressBox().isEnabled());
        QVERIFY(Drop(fixture.frame, *UriList("https://example.org/later.zip")));
        QVERIFY(Drop(fixture.AddressBox(), *UriList("https://example.org/later2.zip")));
        QCOMPARE(fixture.AddressBox().text(), QStringLiteral("http://host/job.zip"));
        QCOMPARE(fixture.Listed(),
            (Urls {"http://host/job.zip", "https://example.org/later.zip",
                "https://example.org/later2.zip"}));
    }

    void linksDroppedOntoTheAddressBookShowOnItsNewAddressesPage()
    {
        WindowFixture fixture;
        fixture.View().OnOpenClipboard();
        CMyPropertySheet &sheet = fixture.View().Clipboard();
        sheet.Tabs()->setCurrentIndex(2);
        QListWidget &cancelledList = *sheet.m_pageCancelled.m_lbURLs;
        QVERIFY(DragOver(cancelledList, *UriList("https://example.org/a.zip")).accepted);
        QVERIFY(Drop(
            cancelledList, *UriList("https://example.org/a.zip\r\nhttps://example.org/b.zip")));
        QCOMPARE(sheet.Tabs()->currentIndex(), 0);
        QCOMPARE(Entries(fixture.NewPage()),
            (QStringList {"https://example.org/a.zip", "https://example.org/b.zip"}));
        QCOMPARE(Entries(sheet.m_pageCancelled), QStringList {});
        // Kept as the page's own entries: stored when the window closes.
        QCOMPARE(fixture.StoredNew(), Urls {});
        sheet.OnClose();
        QCOMPARE(
            fixture.StoredNew(), (Urls {"https://example.org/a.zip", "https://example.org/b.zip"}));
    }

    void ofSeveralLinksOntoTheAddressBookWithLessRoomThoseThatFitGoInAndTheMessageComesOnce()
    {
        WindowFixture fixture;
        fixture.StoreNew(8);
        fixture.View().OnOpenClipboard();
        QWidget &target = *fixture.View().Clipboard().Window();
        QVERIFY(Drop(target,
            *UriList("https://example.org/1.zip\r\nhttps://example.org/2.zip\r\n"
                     "https://example.org/3.zip\r\n")));
        QCOMPARE(
            fixture.messages.Texts(), QStringList {"The Clipboard can store up to 10 addresses"});
        QCOMPARE(fixture.messages.shown.front().owner, &target);
        fixture.View().Clipboard().OnClose();
        Urls expected;
        for (int index = 0; index < 8; ++index)
            expected.push_back("http://old.example/" + std::to_string(index) + ".zip");
        expected.push_back("https://example.org/1.zip");
        expected.push_back("https://example.org/2.zip");
        QCOMPARE(fixture.StoredNew(), expected);
        QCOMPARE(fixture.Listed(), Urls {});
    }

    void ofSeveralLinksOntoTheMainWindowNoneIsLimitedByAFullPage()
    {
        WindowFixture fixture;
        fixture.StoreNew(10);
        QVERIFY(Drop(fixture.frame,
            *UriList("https://example.org/1.zip\r\nhttps://example.org/2.zip\r\n"
                     "https://example.org/3.zip\r\n")));
        QCOMPARE(fixture.Listed(),
            (Urls {"https://example.org/1.zip", "https://example.org/2.zip",
                "https://example.org/3.zip"}));
        QVERIFY(fixture.messages.shown.empty());
        QCOMPARE(fixture.StoredNew().size(), 10u);
    }
};

QTEST_MAIN(LinkDropTest)
#include "LinkDropTest.moc"
