// Links dragged onto the main window or the address book: a text/uri-list or a plain text with
// addresses is taken as a copy and goes to the New Addresses page (and the first into the form's
// address box while no job is accepted); anything else is refused. Of several links onto a page
// with room for fewer, those that fit go in, in order, and the page's message comes once.

#include "app/CMainFrame.h"
#include "res/ResourceIds.h"
#include "tests/app/FormFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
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

// The main window over the form fixture's services.
struct WindowFixture : FormFixture
{
    WindowFixture()
    {
        QVERIFY(frame.Create(Services()));
        frame.show();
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

using Urls = std::vector<std::string>;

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
        QCOMPARE(fixture.StoredNew().size(), accepted ? 1u : 0u);
    }

    void linksDroppedOntoTheMainWindowGoToTheNewAddressesPageAndTheFormsAddressBox()
    {
        WindowFixture fixture;
        fixture.AddressBox().setText(QStringLiteral("typed before"));
        QVERIFY(Drop(fixture.AddressBox(),
            *UriList("# two links\r\nhttps://example.org/one.zip\r\nfile:///tmp/x\r\n"
                     "ftp://example.org/two.iso\r\n")));
        QCOMPARE(fixture.StoredNew(),
            (Urls {"https://example.org/one.zip", "ftp://example.org/two.iso"}));
        // The box holds the first link, not the dropped text.
        QCOMPARE(fixture.AddressBox().text(), QStringLiteral("https://example.org/one.zip"));
        QVERIFY(fixture.messages.shown.empty());

        // The words of a text that are not addresses are left out.
        QVERIFY(Drop(
            fixture.frame, *PlainText(QStringLiteral("mirror: http://m.example/3.deb (fast)"))));
        QCOMPARE(fixture.StoredNew().back(), "http://m.example/3.deb");
        QCOMPARE(fixture.StoredNew().size(), 3u);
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
        QCOMPARE(fixture.StoredNew(),
            (Urls {"https://example.org/later.zip", "https://example.org/later2.zip"}));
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

    void ofSeveralLinksOntoAPageWithLessRoomThoseThatFitGoInAndTheMessageComesOnce_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("the address book closed") << false;
        QTest::newRow("the address book open") << true;
    }

    void ofSeveralLinksOntoAPageWithLessRoomThoseThatFitGoInAndTheMessageComesOnce()
    {
        QFETCH(bool, open);
        WindowFixture fixture;
        fixture.StoreNew(8);
        if (open)
            fixture.View().OnOpenClipboard();
        QWidget &target = open ? *fixture.View().Clipboard().Window() : fixture.frame;
        QVERIFY(Drop(target,
            *UriList("https://example.org/1.zip\r\nhttps://example.org/2.zip\r\n"
                     "https://example.org/3.zip\r\n")));
        QCOMPARE(
            fixture.messages.Texts(), QStringList {"The Clipboard can store up to 10 addresses"});
        QCOMPARE(fixture.messages.shown.front().owner, &target);
        if (open)
            fixture.View().Clipboard().OnClose();
        Urls expected;
        for (int index = 0; index < 8; ++index)
            expected.push_back("http://old.example/" + std::to_string(index) + ".zip");
        expected.push_back("https://example.org/1.zip");
        expected.push_back("https://example.org/2.zip");
        QCOMPARE(fixture.StoredNew(), expected);
        // The first link still reaches the form.
        QCOMPARE(fixture.AddressBox().text(), QStringLiteral("https://example.org/1.zip"));
    }
};

QTEST_MAIN(LinkDropTest)
#include "LinkDropTest.moc"
