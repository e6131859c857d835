// The scheduling form: its defaults, the data exchange and its limits, the job boxes, the bytes
// display, the report list, the Desktop folder, the timer and the teardown.

#include "res/ResourceIds.h"
#include "schedule/DownloadListRunner.h"
#include "settings/LoginStore.h"
#include "tests/app/FormFixture.h"
#include "transfer/auth/EntrySecrets.h"
#include "transfer/checkpoint/CheckpointStore.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

class FormTest : public QObject
{
    Q_OBJECT

private:
    template<typename T> static T &Control(CDownView &view, int id)
    {
        return view.Controls().Control<T>(id);
    }

private slots:
    void theDefaultFormSchedulesForMidnightWithThreeRetries()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        QCOMPARE(Control<QLineEdit>(view, kIdcAddress).text(), QString());
        QCOMPARE(Control<QLineEdit>(view, kIdcHour).text(), QString());
        QCOMPARE(Control<QLineEdit>(view, kIdcMinute).text(), QString());
        QCOMPARE(Control<QLineEdit>(view, kIdcRetries).text(), QStringLiteral("3"));
        QVERIFY(Control<QRadioButton>(view, kIdcAm).isChecked());
        QVERIFY(!Control<QRadioButton>(view, kIdcPm).isChecked());
        QVERIFY(!Control<QCheckBox>(view, kIdcNow).isChecked());
        QCOMPARE(Control<QLabel>(view, kIdcBytes).text(), QStringLiteral("0"));
        QVERIFY(view.UpdateData(true));
        const JobFormValues values = view.Values();
        QCOMPARE(values.m_strAddressText, std::string());
        QCOMPARE(values.m_strHourText, std::string());
        QCOMPARE(values.m_strMinuteText, std::string());
        QCOMPARE(values.m_strRetriesText, std::string("3"));
        QCOMPARE(values.m_nAmPm, 0);
        QCOMPARE(values.m_bNow, false);
        QVERIFY(fixture.messages.shown.empty());
    }

    void theExchangeTakesEveryBoxFromItsControl()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        Control<QLineEdit>(view, kIdcAddress).setText(QStringLiteral("http://host/file.zip"));
        Control<QLineEdit>(view, kIdcHour).setText(QStringLiteral("11"));
        Control<QLineEdit>(view, kIdcMinute).setText(QStringLiteral("05"));
        Control<QLineEdit>(view, kIdcRetries).setText(QStringLiteral("-1"));
        Control<QRadioButton>(view, kIdcPm).setChecked(true);
        Control<QCheckBox>(view, kIdcNow).setChecked(true);
        QVERIFY(view.UpdateData(true));
        const JobFormValues values = view.Values();
        QCOMPARE(values.m_strAddressText, std::string("http://host/file.zip"));
        QCOMPARE(values.m_strHourText, std::string("11"));
        QCOMPARE(values.m_strMinuteText, std::string("05"));
        QCOMPARE(values.m_strRetriesText, std::string("-1"));
        QCOMPARE(values.m_nAmPm, 1);
        QCOMPARE(values.m_bNow, true);
        // And back: the members are written into the controls again.
        Control<QLineEdit>(view, kIdcHour).setText(QStringLiteral("9"));
        view.UpdateData(false);
        QCOMPARE(Control<QLineEdit>(view, kIdcHour).text(), QStringLiteral("11"));
    }

    void theChecksumBoxesGoIntoTheJobCheckedAsTheAddressIs()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        Control<QLineEdit>(view, kIdcAddress).setText(QStringLiteral("http://host/file.zip"));
        Control<QCheckBox>(view, kIdcNow).setChecked(true);
        Control<QLineEdit>(view, kIdcChecksum).setText(QStringLiteral("sha256:xyz"));
        view.OnAcceptJob();
        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral("Checksum holds a character that is not a hex digit.")});
        QCOMPARE(fixture.doc.m_bWaiting.load(), 0);
        QVERIFY(Control<QLineEdit>(view, kIdcChecksum).isEnabled());

        const QString sum = QStringLiteral("sha256:") + QString(64, QLatin1Char('A'));
        Control<QLineEdit>(view, kIdcChecksum).setText(sum);
        Control<QCheckBox>(view, kIdcFindChecksum).setChecked(true);
        view.OnAcceptJob();
        QVERIFY(fixture.doc.m_typedChecksum.has_value());
        QCOMPARE(QString::fromStdString(ChecksumText(*fixture.doc.m_typedChecksum)), sum.toLower());
        QVERIFY(fixture.doc.m_bFindChecksum);
        // Locked with the other boxes that describe the job.
        QVERIFY(!Control<QLineEdit>(view, kIdcChecksum).isEnabled());
        QVERIFY(!Control<QCheckBox>(view, kIdcFindChecksum).isEnabled());
    }

    void aTextOverItsLimitIsRefusedWithTheLimitNamed_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("limit");
        QTest::newRow("address") << kIdcAddress << 100;
        QTest::newRow("hour") << kIdcHour << 2;
        QTest::newRow("minute") << kIdcMinute << 2;
        QTest::newRow("retries") << kIdcRetries << 4;
    }

    void aTextOverItsLimitIsRefusedWithTheLimitNamed()
    {
        QFETCH(int, id);
        QFETCH(int, limit);
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        auto &edit = Control<QLineEdit>(view, id);

        // At the limit: taken.
        edit.setText(QString(limit, QLatin1Char('7')));
        QVERIFY(view.UpdateData(true));
        const JobFormValues before = view.Values();

        // One over, put there by the program (as the address book's Send does): kept whole, and
        // refused by the exchange.
        const QString tooLong(limit + 1, QLatin1Char('8'));
        edit.setText(tooLong);
        QCOMPARE(edit.text(), tooLong);
        QVERIFY(!view.UpdateData(true));
        QCOMPARE(fixture.messages.shown.size(), 1u);
        const FakeMessageBoxes::Shown &box = fixture.messages.shown.front();
        QVERIFY2(box.text.contains(QString::number(limit)), qPrintable(box.text));
        QVERIFY(box.text.contains(QStringLiteral("at most")));
        QCOMPARE(box.buttons, MessageButtons::Ok);
        // Nothing changed, and the box has the focus to be mended.
        QCOMPARE(view.Values().m_strAddressText, before.m_strAddressText);
        QCOMPARE(view.Values().m_strHourText, before.m_strHourText);
        QCOMPARE(view.Values().m_strMinuteText, before.m_strMinuteText);
        QCOMPARE(view.Values().m_strRetriesText, before.m_strRetriesText);
        QTRY_COMPARE(QApplication::focusWidget(), &edit);
    }

    void typingStopsAtTheLimit()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        auto &hour = Control<QLineEdit>(view, kIdcHour);
        hour.setFocus();
        QTest::keyClicks(&hour, QStringLiteral("123"));
        QCOMPARE(hour.text(), QStringLiteral("12"));
        // Any character is taken, not only digits.
        auto &retries = Control<QLineEdit>(view, kIdcRetries);
        retries.clear();
        QTest::keyClicks(&retries, QStringLiteral("ab-+x"));
        QCOMPARE(retries.text(), QStringLiteral("ab-+"));
        // A text over the limit can still be shortened.
        hour.setText(QStringLiteral("1234"));
        hour.setFocus();
        hour.end(false);
        QTest::keyClick(&hour, Qt::Key_Backspace);
        QCOMPARE(hour.text(), QStringLiteral("123"));
        QTest::keyClicks(&hour, QStringLiteral("9"));
        QCOMPARE(hour.text(), QStringLiteral("123"));
    }

    void okRunsTheExchangeAndSoDoesEnterInABox()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        auto &address = Control<QLineEdit>(view, kIdcAddress);
        address.setText(QStringLiteral("http://host/a.zip"));
        Control<QPushButton>(view, kIdOk).click();
        QCOMPARE(view.Values().m_strAddressText, std::string("http://host/a.zip"));
        // That scheduled a job, which locks the box: cancel it, and the tick ends it.
        view.OnCancelJob();
        view.OnTick();
        QVERIFY(address.isEnabled());
        address.setFocus();
        address.setText(QStringLiteral("http://host/b.zip"));
        QTest::keyClick(&address, Qt::Key_Return);
        QCOMPARE(view.Values().m_strAddressText, std::string("http://host/b.zip"));
    }

    void anAddressUserPartIsShownAndKeptNowhere()
    {
        FormFixture fixture;
        FormServices services = fixture.Services();
        services.listFile = fixture.home.File("Dawnfetch.list");
        fixture.view = std::make_unique<CDownView>(services);
        CDownView &view = *fixture.view;
        view.show();
        view.OnInitialUpdate();
        auto &address = Control<QLineEdit>(view, kIdcAddress);
        address.setText(QStringLiteral("http://anne:pa55word@host/a.zip"));
        Control<QCheckBox>(view, kIdcNow).setChecked(true);
        Control<QPushButton>(view, kIdOk).click();
        // The box, the job and its entry have the address without it; the job holds the login.
        QCOMPARE(address.text(), QStringLiteral("http://host/a.zip"));
        QCOMPARE(
            QString::fromStdString(fixture.doc.m_strAddress), QStringLiteral("http://host/a.zip"));
        QVERIFY(fixture.doc.m_secrets && fixture.doc.m_secrets->login);
        QCOMPARE(fixture.doc.m_secrets->login->password, std::string("pa55word"));
        // Cancelled, and saved in the Clipboard at the question.
        view.OnCancelJob();
        view.OnTick();
        // An address from outside, to the list: without its user part, the login sealed.
        view.TakeAddresses({"ftp://bob:b0bsecret@host/f.iso"}, nullptr);
        QTRY_COMPARE(view.List().List().entries.size(), std::size_t {2});
        QCOMPARE(view.List().List().entries.back().address, std::string("ftp://host/f.iso"));
        QVERIFY(!view.List().List().entries.back().sealedSecrets.empty());
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "CancelURL0"),
            std::string("http://host/a.zip"));

        std::string shown = fixture.messages.Texts().join(QLatin1Char('\n')).toStdString();
        const auto &report = Control<QListWidget>(view, kIdcReport);
        for (int row = 0; row < report.count(); ++row)
            shown += report.item(row)->text().toStdString() + "\n";
        for (const std::string &path : {services.listFile, fixture.home.SettingsFile()}) {
            std::ifstream file(path);
            shown += std::string(std::istreambuf_iterator<char>(file), {});
        }
        QVERIFY(shown.find("a.zip") != std::string::npos);
        for (const char *secret : {"anne", "pa55word", "b0bsecret"})
            QVERIFY2(shown.find(secret) == std::string::npos, shown.c_str());
        // The address's login went with its entry, sealed, for its own site alone.
        const std::optional<EntrySecrets> kept =
            OpenEntrySecrets(DataProtector(), view.List().List().entries.back().sealedSecrets);
        QVERIFY(kept && kept->login);
        QCOMPARE(kept->login->user, std::string("bob"));
        QCOMPARE(kept->login->password, std::string("b0bsecret"));
    }

    void theJobBoxesFollowTheEnableTable()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        const int jobBoxes[] = {
            kIdcAddress, kIdcHour, kIdcMinute, kIdcAm, kIdcPm, kIdcNow, kIdcRetries};
        const int neverDisabled[] = {kIdOk, kIdCancel, kIdcClearReport};
        const auto enabled = [&](int id) { return Control<QWidget>(view, id).isEnabled(); };

        // Created: everything enabled.
        for (const int id : jobBoxes)
            QVERIFY(enabled(id));
        QVERIFY(enabled(kIdcClipboard));

        // Accepted: the job boxes go; nothing else changes.
        view.Host().EnableJobBoxes(false);
        for (const int id : jobBoxes)
            QVERIFY2(!enabled(id), qPrintable(QString::number(id)));
        for (const int id : neverDisabled)
            QVERIFY(enabled(id));
        QVERIFY(enabled(kIdcClipboard));

        // The address book opens and closes: only the Clipboard button.
        view.OnOpenClipboard();
        QVERIFY(!enabled(kIdcClipboard));
        for (const int id : jobBoxes)
            QVERIFY(!enabled(id));
        view.Clipboard().OnClose();
        QVERIFY(enabled(kIdcClipboard));

        // The job ends: they come back.
        view.Host().EnableJobBoxes(true);
        for (const int id : jobBoxes)
            QVERIFY(enabled(id));
        for (const int id : neverDisabled)
            QVERIFY(enabled(id));
    }

    void theBytesDisplayShowsCommaGroups_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1,000";
        QTest::newRow("999999") << qint64(999999) << "999,999";
        QTest::newRow("a million") << qint64(1000000) << "1,000,000";
        QTest::newRow("the most of 32 bits") << qint64(2147483647) << "2,147,483,647";
        QTest::newRow("five GiB") << (qint64(5) << 30) << "5,368,709,120";
    }

    void theBytesDisplayShowsCommaGroups()
    {
        QFETCH(qint64, count);
        QFETCH(QString, shown);
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        fixture.doc.m_nBytesReceived = count;
        view.OnUpdate();
        QCOMPARE(Control<QLabel>(view, kIdcBytes).text(), shown);
    }

    void clearEmptiesTheReportAndLaterLinesStartAfresh()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        auto &list = Control<QListWidget>(view, kIdcReport);
        view.Report().AddReportLine("one");
        view.Report().AddReportLine("two");
        QCOMPARE(list.count(), 2);
        Control<QPushButton>(view, kIdcClearReport).click();
        QCOMPARE(list.count(), 0);
        view.Report().AddReportLine("three");
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.item(0)->text(), QStringLiteral("three"));
        QVERIFY(fixture.messages.shown.empty());
    }

    void aNewLineScrollsIntoViewUnlessTheUserHasScrolledUp()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        auto &list = Control<QListWidget>(view, kIdcReport);
        QScrollBar &scroll = *list.verticalScrollBar();
        const auto lastLineShows = [&list] {
            const QRect line = list.visualItemRect(list.item(list.count() - 1));
            return list.viewport()->rect().contains(line);
        };
        for (int i = 0; i < 200; ++i) {
            view.Report().AddReportLine("line " + std::to_string(i));
            QVERIFY2(lastLineShows(), qPrintable(QString::number(i)));
        }
        QVERIFY(scroll.maximum() > 0);
        QCOMPARE(scroll.value(), scroll.maximum());

        // Scrolled up to read: the list stays where the user put it.
        scroll.setValue(10);
        view.Report().AddReportLine("while reading");
        QCOMPARE(scroll.value(), 10);
        QVERIFY(!lastLineShows());

        // Back at the end: it follows again.
        scroll.setValue(scroll.maximum());
        view.Report().AddReportLine("after reading");
        QVERIFY(lastLineShows());
        QCOMPARE(list.item(list.count() - 1)->text(), QStringLiteral("after reading"));
    }

    void theReportListGrowsWithTheForm()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        const QSize templateSize = view.size();
        QCOMPARE(view.minimumSize(), templateSize);
        std::vector<QRect> before;
        for (const auto &entry : view.Controls().All())
            before.push_back(entry.widget->geometry());
        auto &list = Control<QListWidget>(view, kIdcReport);
        const QRect listBefore = list.geometry();

        const int dx = 240;
        const int dy = 180;
        view.resize(templateSize + QSize(dx, dy));
        view.show();
        QCOMPARE(list.geometry(), listBefore.adjusted(0, 0, dx, dy));
        const auto &all = view.Controls().All();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const QRect was = before[i];
            const QRect now = all[i].widget->geometry();
            const QString where = QString::fromUtf8(all[i].control->text).simplified();
            if (all[i].widget == &list)
                continue;
            if (all[i].control->kind == ControlKind::GroupFrame && was.contains(listBefore)) {
                // The frame around the list grows with it.
                QCOMPARE(now, was.adjusted(0, 0, dx, dy));
            } else if (was.left() > listBefore.right() && was.top() < listBefore.bottom()) {
                // Beside the list ("Clear Report"): moves right with its edge.
                QCOMPARE(now, was.translated(dx, 0));
            } else if (was.top() > listBefore.bottom()) {
                // Below it (the footer): moves down with the bottom edge.
                QCOMPARE(now, was.translated(0, dy));
            } else {
                QVERIFY2(now == was, qPrintable(where));
            }
        }
        // Nothing overlaps the list.
        for (const auto &entry : all) {
            if (entry.widget != &list && entry.control->kind != ControlKind::GroupFrame)
                QVERIFY2(
                    !entry.widget->geometry().intersects(list.geometry()), entry.control->text);
        }

        // Back at the template's size, everything is where the template put it.
        view.resize(templateSize);
        for (std::size_t i = 0; i < all.size(); ++i)
            QCOMPARE(all[i].widget->geometry(), before[i]);
    }

    void theDesktopFolderIsFoundMadeAndEndsInASlash_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("expected"); // below the home folder
        QTest::newRow("missing: made") << "none"
                                       << "Desktop/";
        QTest::newRow("there already") << "folder"
                                       << "Desktop/";
        QTest::newRow("named by the desktop") << "user-dirs"
                                              << "Schreibtisch/";
        QTest::newRow("can't be made: home") << "blocked"
                                             << "";
    }

    void theDesktopFolderIsFoundMadeAndEndsInASlash()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, expected);
        FormFixture fixture;
        const std::filesystem::path home = fixture.home.Path();
        if (setUp == QStringLiteral("folder")) {
            std::filesystem::create_directory(home / "Desktop");
        } else if (setUp == QStringLiteral("user-dirs")) {
            std::filesystem::create_directories(home / ".config");
            std::ofstream(home / ".config" / "user-dirs.dirs")
                << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
        } else if (setUp == QStringLiteral("blocked")) {
            std::ofstream(home / "Desktop") << "a file where the folder should be\n";
        }
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        const std::string stored = fixture.doc.GetDesktopDir();
        QCOMPARE(
            QString::fromStdString(stored), QString::fromStdString(home.string() + "/") + expected);
        QVERIFY(std::filesystem::is_directory(stored));
    }

    void partFilesOfOursThatNobodyHoldsAreListedAtStartUp()
    {
        FormFixture fixture;
        const std::filesystem::path desktop =
            std::filesystem::path(fixture.home.Path()) / "Desktop";
        std::filesystem::create_directory(desktop);
        const std::string ours = (desktop / "setup.zip.part").string();
        std::ofstream(ours) << std::string(1'500'000, 'x');
        std::ofstream(desktop / "a browser's.zip.part") << "not ours";
        {
            const int fd = ::open(ours.c_str(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            struct stat info
            {
            };
            ::fstat(fd, &info);
            PartCheckpoint record;
            record.address = "http://example.com/setup.zip";
            record.finalName = "setup.zip";
            record.size = 1'500'000;
            record.device = info.st_dev;
            record.inode = info.st_ino;
            QVERIFY(CheckpointStore::ForUser().Write(fd, ours, record).has_value());
            ::close(fd);
        }
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        auto &list = Control<QListWidget>(view, kIdcReport);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.item(0)->text(),
            QStringLiteral("Left from an earlier download: setup.zip.part, 1.5 MB"));
        QVERIFY(std::filesystem::exists(ours));
    }

    void aTimerTheSystemRefusesEndsTheProgramWithCodeOne()
    {
        FormFixture fixture;
        fixture.startTimer = [](QObject &, int) { return 0; };
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        view.Controls()
            .Control<QLineEdit>(kIdcAddress)
            .setText(QStringLiteral("http://host/a.zip"));
        view.Controls().Control<QLineEdit>(kIdcHour).setText(QStringLiteral("2"));
        view.OnAcceptJob();
        QVERIFY(!view.Host().IsTimerRunning());
        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral("Could not initialize system timer.")});
        QCOMPARE(fixture.exitRequests, std::vector<int> {1});
    }

    void theTimerStartsAndStops()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        QVERIFY(view.Host().StartTimer());
        QVERIFY(view.Host().IsTimerRunning());
        view.Host().StopTimer();
        QVERIFY(!view.Host().IsTimerRunning());
        QVERIFY(fixture.messages.shown.empty());
        QVERIFY(fixture.exitRequests.empty());
    }

    void theFormsTeardownHangsUpOnlyALineTheProgramDialled_data()
    {
        QTest::addColumn<int>("dialed");
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("hungUp");
        QTest::newRow("dialled") << 1 << 42 << true;
        QTest::newRow("not dialled by us") << 0 << 42 << false;
        QTest::newRow("no link") << 1 << 0 << false;
    }

    void theFormsTeardownHangsUpOnlyALineTheProgramDialled()
    {
        QFETCH(int, dialed);
        QFETCH(int, handle);
        QFETCH(bool, hungUp);
        FormFixture fixture;
        fixture.MakeView();
        fixture.doc.m_bDialed = dialed;
        fixture.doc.m_hRasConn = handle;
        fixture.view.reset();
        QCOMPARE(fixture.remoteAccess.hungUp,
            hungUp ? std::vector<RasConnHandle> {42} : std::vector<RasConnHandle> {});
        // As at the end of a job: the link counts as no longer dialled.
        QCOMPARE(fixture.doc.m_bDialed.load(), 0);
        // The report took no line once its list was gone.
        QVERIFY(fixture.report.IsClosed());
    }

    void appendingPutsTheAddressAtTheEndOfItsList()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.Host().AppendURL(kListFailed, "http://host/failed.zip");
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "FailedURL0"),
            std::string("http://host/failed.zip"));
    }

    void anAddressThatCanNotBeStoredIsSaidSo()
    {
        // A file where the settings folder should be: nothing can be written there.
        FormFixture fixture;
        std::ofstream(fixture.home.File("config")) << "not a folder\n";
        fixture.settings =
            std::make_unique<FileSettingsStore>(fixture.home.File("config/Dawnfetch.conf"),
                std::make_shared<DataProtector>(fixture.home.File("settings.key"), Keyring()));
        CDownView &view = fixture.MakeView();
        view.Host().AppendURL(kListFailed, "http://host/failed.zip");
        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral("Could not save the address in the Clipboard.")});
        QCOMPARE(fixture.messages.shown.front().owner, view.window());
        QCOMPARE(fixture.messages.shown.front().buttons, MessageButtons::Ok);
    }
};

QTEST_MAIN(FormTest)
#include "FormTest.moc"
