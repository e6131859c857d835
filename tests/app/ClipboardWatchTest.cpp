// The watch of copied links over the offscreen platform's clipboard: with the setting on, a copied
// text that is one download link with a listed extension becomes a download list entry, once
// per address, with a report line, never limited by the Clipboard's pages and never with a
// message box; with the setting off the clipboard is never read.

#include "app/ClipboardWatch.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "tests/app/FormFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QtTest>

namespace {

// The form with the watch over it, the clipboard's reads counted.
struct WatchFixture : FormFixture
{
    explicit WatchFixture(bool on, const std::string &extensions = {})
    {
        settings->WriteString("Settings", "WatchClipboard", on ? "YES" : "NO");
        if (!extensions.empty())
            settings->WriteString("Settings", "LinkExtensions", extensions);
        MakeView();
        // The entries wait: nothing is downloaded.
        view->List().StopList();
        QGuiApplication::clipboard()->clear();
        watch = std::make_unique<ClipboardWatch>(
            *settings,
            [this](const std::vector<std::string> &addresses) {
                view->TakeAddresses(addresses, nullptr);
            },
            *QGuiApplication::clipboard(),
            [this] {
                ++reads;
                return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
            });
    }

    // The list's addresses, once the hand-overs are added.
    QStringList Listed() const
    {
        QCoreApplication::processEvents();
        QStringList listed;
        for (const ListEntry &entry : view->List().List().entries)
            listed << QString::fromStdString(entry.address);
        return listed;
    }

    static void Copy(const QString &text) { QGuiApplication::clipboard()->setText(text); }

    QStringList StoredNew() const
    {
        QStringList stored;
        for (int index = 0; index < 10; ++index) {
            const std::string url =
                settings->ReadString("SavedURLs", "BinURL" + std::to_string(index));
            if (!url.empty())
                stored << QString::fromStdString(url);
        }
        return stored;
    }

    QStringList ReportLines() const
    {
        QStringList lines;
        const auto &list = view->Controls().Control<QListWidget>(kIdcReport);
        for (int row = 0; row < list.count(); ++row)
            lines << list.item(row)->text();
        return lines;
    }

    int reads = 0;
    std::unique_ptr<ClipboardWatch> watch;
};

} // namespace

class ClipboardWatchTest : public QObject
{
    Q_OBJECT

private slots:
    void aCopiedTextIsTakenOnlyWhenItIsOneDownloadLink_data()
    {
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("taken");
        const QString defaults;
        QTest::newRow("an archive") << defaults << "https://example.org/setup-2.5.zip"
                                    << "https://example.org/setup-2.5.zip";
        QTest::newRow("a disk image over ftp") << defaults << "ftp://ftp.example.org/debian-12.iso"
                                               << "ftp://ftp.example.org/debian-12.iso";
        QTest::newRow("a package with blanks around it")
            << defaults << "  http://example.org/a_2.5_amd64.deb\n"
            << "http://example.org/a_2.5_amd64.deb";
        QTest::newRow("media") << defaults << "https://example.org/talk.MP4"
                               << "https://example.org/talk.MP4";
        QTest::newRow("a web page") << defaults << "https://example.org/news.html"
                                    << "";
        QTest::newRow("a site") << defaults << "https://example.org/"
                                << "";
        QTest::newRow("a sentence with a link") << defaults << "see https://example.org/a.zip"
                                                << "";
        QTest::newRow("two links")
            << defaults << "https://example.org/a.zip https://example.org/b.zip"
            << "";
        QTest::newRow("a file name") << defaults << "setup.zip"
                                     << "";
        QTest::newRow("a local file") << defaults << "file:///home/user/a.zip"
                                      << "";
        QTest::newRow("a word") << defaults << "hello"
                                << "";
        QTest::newRow("the user's own extension") << "pdf"
                                                  << "https://example.org/manual.pdf"
                                                  << "https://example.org/manual.pdf";
        QTest::newRow("a default extension the user took out") << "pdf"
                                                               << "https://example.org/setup.zip"
                                                               << "";
    }

    void aCopiedTextIsTakenOnlyWhenItIsOneDownloadLink()
    {
        QFETCH(QString, extensions);
        QFETCH(QString, copied);
        QFETCH(QString, taken);
        WatchFixture fixture(true, extensions.toStdString());
        WatchFixture::Copy(copied);
        QCOMPARE(fixture.reads, 1);
        if (taken.isEmpty()) {
            QCOMPARE(fixture.Listed(), QStringList {});
            QCOMPARE(fixture.ReportLines(), QStringList {});
            return;
        }
        QCOMPARE(fixture.Listed(), QStringList {taken});
        QCOMPARE(fixture.ReportLines(), QStringList {"Added 1 download to the list"});
        QCOMPARE(fixture.StoredNew(), QStringList {});
        QVERIFY(fixture.messages.shown.empty());
    }

    void aLinkCopiedAgainIsTakenOnce()
    {
        WatchFixture fixture(true);
        for (const char *copied : {"https://example.org/a.zip", "https://example.org/b.iso",
                 "https://example.org/a.zip", "https://example.org/a.zip"})
            WatchFixture::Copy(QString::fromLatin1(copied));
        QCOMPARE(fixture.Listed(),
            (QStringList {"https://example.org/a.zip", "https://example.org/b.iso"}));
        // Copied before the list took them, they arrive together.
        QCOMPARE(fixture.ReportLines(), QStringList {"Added 2 downloads to the list"});
    }

    void aFullPageIsNoLimit()
    {
        WatchFixture fixture(true);
        QStringList ten;
        for (int index = 0; index < 10; ++index) {
            ten << QStringLiteral("http://old.example/%1.zip").arg(index);
            fixture.settings->WriteString(
                "SavedURLs", "BinURL" + std::to_string(index), ten.back().toStdString());
        }
        WatchFixture::Copy(QStringLiteral("https://example.org/late.zip"));
        QCOMPARE(fixture.Listed(), QStringList {"https://example.org/late.zip"});
        QCOMPARE(fixture.StoredNew(), ten);
        QCOMPARE(fixture.ReportLines(), QStringList {"Added 1 download to the list"});
        QVERIFY(fixture.messages.shown.empty());
    }

    void withTheAddressBookOpenTheLinkGoesToTheListAndThePageStaysAsItIs()
    {
        WatchFixture fixture(true);
        fixture.view->OnOpenClipboard();
        WatchFixture::Copy(QStringLiteral("https://example.org/a.zip"));
        QCOMPARE(fixture.Listed(), QStringList {"https://example.org/a.zip"});
        const QListWidget &list = *fixture.view->Clipboard().m_pageNew.m_lbURLs;
        QCOMPARE(list.count(), 0);
    }

    void offTheClipboardIsNeverReadUntilTheUserTurnsItOn()
    {
        WatchFixture fixture(false);
        QVERIFY(!fixture.watch->IsWatching());
        WatchFixture::Copy(QStringLiteral("https://example.org/a.zip"));
        QCOMPARE(fixture.reads, 0);
        QCOMPARE(fixture.Listed(), QStringList {});

        // Turned on: what was copied before stays unread; the next copy is taken.
        fixture.settings->WriteString("Settings", "WatchClipboard", "YES");
        fixture.watch->Reload();
        QCOMPARE(fixture.reads, 0);
        WatchFixture::Copy(QStringLiteral("https://example.org/b.zip"));
        QCOMPARE(fixture.Listed(), QStringList {"https://example.org/b.zip"});

        // And off again.
        fixture.settings->WriteString("Settings", "WatchClipboard", "NO");
        fixture.watch->Reload();
        const int reads = fixture.reads;
        WatchFixture::Copy(QStringLiteral("https://example.org/c.zip"));
        QCOMPARE(fixture.reads, reads);
        QCOMPARE(fixture.Listed(), QStringList {"https://example.org/b.zip"});
    }

    void theSettingIsOnOnlyWhenItIsExactlyYes()
    {
        for (const char *value : {"", "yes", "1", "YES "}) {
            WatchFixture fixture(false);
            fixture.settings->WriteString("Settings", "WatchClipboard", value);
            fixture.watch->Reload();
            QVERIFY2(!fixture.watch->IsWatching(), value);
        }
    }
};

QTEST_MAIN(ClipboardWatchTest)
#include "ClipboardWatchTest.moc"
