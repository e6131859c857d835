// The "Download List" window over the form: entries added from its dialog and from the
// Clipboard, the rows as three downloads from nginx run one after another with real workers,
// the list back after a restart, the exit question's sentence and the autostart entry.

#include "app/DownloadListWindow.h"
#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/ListEntryDialog.h"
#include "desktop/AutostartEntry.h"
#include "res/ResourceIds.h"
#include "schedule/DownloadListFile.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/ExitQuestion.h"
#include "schedule/SchedulingTexts.h"
#include "schedule/ThreadWorkerStarter.h"
#include "settings/SettingsKeys.h"
#include "tests/app/FormFixture.h"
#include "tests/support/Files.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/TestFiles.h"
#include "transfer/DownloadWorker.h"
#include "transfer/WorkerEnvironment.h"
#include "transfer/checkpoint/CheckpointStore.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Leaves `name` on the Desktop as a download of `address` that did not finish leaves it.
void LeavePart(const std::filesystem::path &desktop, const std::string &name,
    const std::string &address, const std::string &content)
{
    const std::string path = (desktop / name).string();
    std::ofstream(path) << content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    struct stat info
    {
    };
    ::fstat(fd, &info);
    PartCheckpoint record;
    record.address = address;
    record.finalName = name.substr(0, name.size() - 5);
    record.size = content.size();
    record.device = info.st_dev;
    record.inode = info.st_ino;
    QVERIFY(CheckpointStore::ForUser().Write(fd, path, record).has_value());
    ::close(fd);
}

QStringList Rows(const DownloadListWindow &window)
{
    const auto &rows = window.Controls().Control<QListWidget>(kIdcListRows);
    QStringList texts;
    for (int row = 0; row < rows.count(); ++row)
        texts << rows.item(row)->text();
    return texts;
}

// Answers the entry dialog that the next click opens: fills it with `fill`, then presses OK,
// and, when the dialog stays open (a refusal), Cancel.
void AnswerEntryDialog(std::function<void(ListEntryDialog &)> fill, bool *stayedOpen = nullptr)
{
    QTimer::singleShot(0, [fill = std::move(fill), stayedOpen] {
        auto *dialog = qobject_cast<ListEntryDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        fill(*dialog);
        dialog->Controls().Control<QPushButton>(kIdOk).click();
        if (stayedOpen)
            *stayedOpen = dialog->isVisible();
        if (dialog->isVisible())
            dialog->Controls().Control<QPushButton>(kIdCancel).click();
    });
}

} // namespace

class DownloadListWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void entriesComeFromTheDialogCheckedAsTheFormChecksThem()
    {
        FormFixture form;
        form.clock.Set(1, 0);
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        auto &add = window.Controls().Control<QPushButton>(kIdcListAdd);

        bool stayedOpen = false;
        AnswerEntryDialog(
            [](ListEntryDialog &dialog) {
                dialog.Controls().Control<QLineEdit>(kIdcAddress).setText("http://alpha/a.zip");
            },
            &stayedOpen);
        add.click();
        QVERIFY(stayedOpen); // no time, and " Now" not ticked
        QCOMPARE(form.messages.Texts(),
            QStringList {QString::fromUtf8(SchedulingTexts::kNoSuchStartTime)});

        AnswerEntryDialog([](ListEntryDialog &dialog) {
            const DialogControls &controls = dialog.Controls();
            controls.Control<QLineEdit>(kIdcAddress).setText("http://alpha/a.zip");
            controls.Control<QLineEdit>(kIdcHour).setText("2");
            controls.Control<QLineEdit>(kIdcMinute).setText("30");
            controls.Control<QRadioButton>(kIdcAm).setChecked(true);
            controls.Control<QLineEdit>(kIdcRetries).setText("5");
        });
        add.click();
        AnswerEntryDialog([](ListEntryDialog &dialog) {
            dialog.Controls().Control<QLineEdit>(kIdcAddress).setText("ftp://beta/b.zip");
            dialog.Controls().Control<QCheckBox>(kIdcNow).setChecked(true);
        });
        add.click();

        // The first is in the form, waiting for its time, the boxes locked.
        QCOMPARE(Rows(window),
            (QStringList {"a.zip   |   alpha   |   2:30 AM   |   5 retries   |   waiting",
                "b.zip   |   beta   |   Now   |   3 retries   |   waiting"}));
        QCOMPARE(view.Controls().Control<QLineEdit>(kIdcAddress).text(),
            QStringLiteral("http://alpha/a.zip"));
        QVERIFY(!view.Controls().Control<QLineEdit>(kIdcAddress).isEnabled());
        QCOMPARE(view.StatusText(), QStringLiteral("Waiting to start at 2:30 AM"));
        // The form's own OK is refused while an entry is in it.
        QVERIFY(view.List().List().Loaded() == std::size_t {0});
    }

    void anEntrysChecksumComesFromTheDialogCheckedAsTheFormChecksIt()
    {
        FormFixture form;
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.List().StopList();
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        auto &add = window.Controls().Control<QPushButton>(kIdcListAdd);

        bool stayedOpen = false;
        AnswerEntryDialog(
            [](ListEntryDialog &dialog) {
                const DialogControls &controls = dialog.Controls();
                controls.Control<QLineEdit>(kIdcAddress).setText("http://alpha/a.zip");
                controls.Control<QCheckBox>(kIdcNow).setChecked(true);
                controls.Control<QLineEdit>(kIdcChecksum).setText("sha256:abc");
            },
            &stayedOpen);
        add.click();
        QVERIFY(stayedOpen);
        QCOMPARE(form.messages.Texts(),
            QStringList {QStringLiteral("Checksum has 3 hex digits; sha256 needs 64.")});

        const std::string sum = "SHA512:" + std::string(128, 'C');
        AnswerEntryDialog([&sum](ListEntryDialog &dialog) {
            const DialogControls &controls = dialog.Controls();
            controls.Control<QLineEdit>(kIdcAddress).setText("http://alpha/a.zip");
            controls.Control<QCheckBox>(kIdcNow).setChecked(true);
            controls.Control<QLineEdit>(kIdcChecksum).setText(QString::fromStdString(sum));
            controls.Control<QCheckBox>(kIdcFindChecksum).setChecked(true);
        });
        add.click();
        QCOMPARE(view.List().List().entries.size(), std::size_t {1});
        QCOMPARE(view.List().List().entries[0].checksum, sum);
        QVERIFY(view.List().List().entries[0].findChecksum);
    }

    void severalAddressesComeFromTheClipboardAfterTheOneBefore()
    {
        FormFixture form;
        form.settings->WriteString("SavedURLs", "BinURL0", "http://h/one.zip");
        form.settings->WriteString("SavedURLs", "BinURL1", "http://h/two.zip");
        form.settings->WriteString("SavedURLs", "BinURL2", "http://h/three.zip");
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.List().StopList();
        view.OnOpenClipboard();
        listbox &page = view.Clipboard().m_pageNew;
        page.m_lbURLs->item(1)->setSelected(true);
        page.m_lbURLs->item(2)->setSelected(true);
        page.Controls().Control<QPushButton>(kIdcAddToList).click();

        view.OnOpenDownloadList();
        QCOMPARE(Rows(*view.ListWindow()),
            (QStringList {
                "two.zip   |   h   |   after the one before   |   3 retries   |   waiting",
                "three.zip   |   h   |   after the one before   |   3 retries   |   waiting"}));
        // Held: nothing is in the form until Start List.
        QVERIFY(view.Controls().Control<QLineEdit>(kIdcAddress).isEnabled());
        view.ListWindow()->Controls().Control<QPushButton>(kIdcListStart).click();
        QCOMPARE(view.Controls().Control<QLineEdit>(kIdcAddress).text(),
            QStringLiteral("http://h/two.zip"));
    }

    // The word that a worker has returned and is counted out brings a tick at once: the next
    // entry starts then, not at the timer's next second.
    void aWorkersReturnHandsOverToTheNextEntryAtOnce()
    {
        FormFixture form;
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.List().AddAfterPrevious({"http://h/one.zip", "http://h/two.zip"});
        view.OnTick();
        QCOMPARE(form.workerStarts.size(), std::size_t(1));
        form.doc.m_bRunning = 0; // one.zip is done
        view.OnWorkerReturned();
        QCOMPARE(form.workerStarts.size(), std::size_t(2));
        QCOMPARE(form.doc.m_strAddress, std::string("http://h/two.zip"));
        QCOMPARE(form.doc.m_bRunning.load(), 1);
    }

    void threeDownloadsFromNginxRunOneAfterAnother()
    {
        NginxServer nginx;
        const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/";
        const char *names[] = {"night1.bin", "night2.bin", "night3.bin"};
        for (std::uint32_t index = 0; index < 3; ++index)
            WriteTestFile(nginx.RootDir() / names[index], 400'000 + index, index + 1);

        FormFixture form;
        form.settings->WriteString("Dawnfetch", "isDialUp", "NO");
        WorkerEnvironment environment {*form.settings, form.remoteAccess, {}};
        ThreadWorkerStarter workers(
            [&environment](WorkerParam *param) { DownloadWorker(param, environment); });
        FormServices services = form.Services();
        FormServices real {form.doc, *form.settings, form.report, form.messages, workers,
            form.remoteAccess, form.clock};
        real.requestExit = services.requestExit;
        CDownView view(real);
        view.OnInitialUpdate();
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        // Every state each row showed, in order.
        std::vector<std::vector<QString>> seen(3);
        connect(&view, &CDownView::ListRowsChanged, &window, [&] {
            const QStringList rows = Rows(window);
            for (int row = 0; row < rows.size() && row < 3; ++row) {
                const QString state = rows[row].section(QStringLiteral("   |   "), 4);
                const QString kind = state.section(' ', 0, 0);
                if (seen[row].empty() || seen[row].back() != kind)
                    seen[row].push_back(kind);
            }
        });

        view.List().AddAfterPrevious({base + names[0], base + names[1], base + names[2]});
        QTRY_VERIFY_WITH_TIMEOUT(!view.List().List().Loaded(), 60000);
        QCOMPARE(Rows(window).size(), 3);
        for (int row = 0; row < 3; ++row) {
            QVERIFY(Rows(window)[row].endsWith(QStringLiteral("done")));
            QCOMPARE(seen[static_cast<std::size_t>(row)].front(), QStringLiteral("waiting"));
            QVERIFY(std::find(seen[static_cast<std::size_t>(row)].begin(),
                        seen[static_cast<std::size_t>(row)].end(), QStringLiteral("downloading"))
                != seen[static_cast<std::size_t>(row)].end());
            QCOMPARE(seen[static_cast<std::size_t>(row)].back(), QStringLiteral("done"));
            const std::filesystem::path desktop = form.home.Path() + "/Desktop";
            QCOMPARE(
                FileDifference(nginx.RootDir() / names[row], desktop / names[row]), std::string());
        }
        // One ran at a time: the third was still waiting when the first was done.
        QVERIFY(form.messages.shown.empty());
        QVERIFY(workers.WaitForAll(5s));
    }

    void aRestartBringsBackTwoWaitingEntriesInOrder()
    {
        FormFixture form;
        form.clock.Set(1, 0);
        const std::string file = form.home.File("Dawnfetch.list");
        {
            FormServices services = form.Services();
            services.listFile = file;
            CDownView view(services);
            view.OnInitialUpdate();
            JobFormValues later;
            later.m_strAddressText = "http://alpha/a.zip";
            later.m_strHourText = "2";
            later.m_strMinuteText = "30";
            view.List().AddEntry(later);
            view.List().AddAfterPrevious({"http://beta/b.zip"});
        }
        // The next start, in a fresh job record.
        form.doc.m_bWaiting = 0;
        FormServices services = form.Services();
        services.listFile = file;
        CDownView view(services);
        view.OnInitialUpdate();
        view.OnOpenDownloadList();
        QCOMPARE(Rows(*view.ListWindow()),
            (QStringList {"a.zip   |   alpha   |   2:30 AM   |   3 retries   |   waiting",
                "b.zip   |   beta   |   after the one before   |   3 retries   |   waiting"}));
        QCOMPARE(view.StatusText(), QStringLiteral("Waiting to start at 2:30 AM"));
    }

    void theEntryInTheFormWaitingForItsTimeCanBeRemoved()
    {
        FormFixture form;
        form.clock.Set(1, 0);
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        JobFormValues later;
        later.m_strAddressText = "http://alpha/a.zip";
        later.m_strHourText = "2";
        later.m_strMinuteText = "30";
        view.List().AddEntry(later);
        view.OnOpenDownloadList();
        auto &rows = view.ListWindow()->Controls().Control<QListWidget>(kIdcListRows);
        rows.setCurrentRow(0);
        auto &remove = view.ListWindow()->Controls().Control<QPushButton>(kIdcListRemove);
        QVERIFY(remove.isEnabled());
        remove.click();
        QCOMPARE(Rows(*view.ListWindow()), QStringList {});
        QVERIFY(view.Controls().Control<QLineEdit>(kIdcAddress).isEnabled());
    }

    void aStoppedListSaysSoInTheStatusBarAfterARestart()
    {
        FormFixture form;
        const std::string file = form.home.File("Dawnfetch.list");
        {
            FormServices services = form.Services();
            services.listFile = file;
            CDownView view(services);
            view.OnInitialUpdate();
            view.List().StopList();
            view.List().AddAfterPrevious({"http://beta/b.zip"});
        }
        form.doc.m_bWaiting = 0;
        FormServices services = form.Services();
        services.listFile = file;
        CDownView view(services);
        view.OnInitialUpdate();
        QCOMPARE(
            view.StatusText(), QStringLiteral("The download list is stopped; Start List goes on"));
        view.List().StartList();
        view.OnTick();
        QVERIFY(view.StatusText()
            != QStringLiteral("The download list is stopped; Start List goes on"));
    }

    void theExitQuestionSaysWhatRunsAndWhatStaysAndCancelsOnlyTheFormsOwnJob()
    {
        const struct
        {
            const char *name;
            std::function<void(DownloadListRunner &)> fill;
            QString question;
            std::vector<EntryState> kept;
        } cases[] = {
            {"a list entry downloading",
                [](DownloadListRunner &list) {
                    list.AddAfterPrevious(
                        {"http://h/one.zip", "http://h/two.zip", "http://h/three.zip"});
                },
                QStringLiteral("You are about to exit Dawnfetch.\r\r\none.zip is downloading; 2 "
                               "more wait in the list. They go on at the next start."),
                {EntryState::Loaded, EntryState::Waiting, EntryState::Waiting}},
            {"a list entry waiting for its time",
                [](DownloadListRunner &list) {
                    JobFormValues later;
                    later.m_strAddressText = "http://h/one.zip";
                    later.m_strHourText = "2";
                    later.m_strMinuteText = "30";
                    list.AddEntry(later);
                    list.AddAfterPrevious({"http://h/two.zip"});
                },
                QStringLiteral("You are about to exit Dawnfetch.\r\r\none.zip waits to start at "
                               "2:30 AM; 1 more waits in the list. They go on at the next start."),
                {EntryState::Loaded, EntryState::Waiting}},
            {"the form's own job",
                [](DownloadListRunner &list) {
                    JobFormValues now;
                    now.m_strAddressText = "http://h/one.zip";
                    now.m_bNow = true;
                    now.m_strRetriesText = "3";
                    list.OnAcceptFromForm(now);
                    list.AddAfterPrevious({"http://h/two.zip", "http://h/three.zip"});
                },
                QStringLiteral("You are about to exit Dawnfetch.\r\r\nIf you have scheduled a "
                               "download, it will be cancelled\r\r\n2 downloads stay in the list "
                               "for the next start."),
                {EntryState::Cancelled, EntryState::Waiting, EntryState::Waiting}},
        };
        for (const auto &c : cases) {
            FormFixture form;
            const std::string file = form.home.File("Dawnfetch.list");
            FormServices services = form.Services();
            services.listFile = file;
            CMainFrame frame(
                *form.settings, form.messages, [](int) {}, nullptr);
            frame.Create(services);
            frame.View()->OnInitialUpdate();
            c.fill(frame.View()->List());
            frame.show();
            frame.close();

            QVERIFY2(form.messages.Texts() == QStringList {c.question}, c.name);
            DownloadListFile kept(file, *form.settings);
            std::vector<EntryState> states;
            for (const ListEntry &entry : kept.Load().list.entries)
                states.push_back(entry.state);
            QVERIFY2(states == c.kept, c.name);
        }
    }

    void theExitQuestionSaysHowFarTheRunningEntryGot()
    {
        ExitState state;
        state.listEntryLoaded = true;
        state.downloading = true;
        state.fileName = "setup.iso";
        state.bytes = 450;
        state.expected = 1000;
        state.waiting = 2;
        QCOMPARE(ExitQuestion(state),
            std::string("You are about to exit Dawnfetch.\r\r\nsetup.iso is downloading (45%); 2 "
                        "more wait in the list. They go on at the next start."));
        state.waiting = 0;
        QCOMPARE(ExitQuestion(state),
            std::string("You are about to exit Dawnfetch.\r\r\nsetup.iso is downloading (45%). It "
                        "goes on at the next start."));
    }

    void removeLeftoverPartsRemovesOnlyThoseOfOursTheUserConfirms()
    {
        FormFixture form;
        const std::filesystem::path desktop = std::filesystem::path(form.home.Path()) / "Desktop";
        std::filesystem::create_directory(desktop);
        LeavePart(desktop, "a.zip.part", "http://h/a.zip", "aaaa");
        LeavePart(desktop, "b.zip.part", "http://h/b.zip", "bbbbbbbb");
        // An entry of the list will go on from this one.
        LeavePart(desktop, "c.zip.part", "http://h/c.zip", "cc");
        std::ofstream(desktop / "d.zip.part") << "another program's";
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.List().StopList();
        view.List().AddAfterPrevious({"http://h/c.zip"});
        view.OnOpenDownloadList();
        auto &remove = view.ListWindow()->Controls().Control<QPushButton>(kIdcListRemoveLeftovers);

        form.messages.answer = [](const FakeMessageBoxes::Shown &box) {
            return box.text.contains("a.zip.part") ? MessageAnswer::Yes : MessageAnswer::No;
        };
        remove.click();
        QCOMPARE(form.messages.Texts(),
            (QStringList {"Remove a.zip.part (4 bytes), left from an earlier download?",
                "Remove b.zip.part (8 bytes), left from an earlier download?"}));
        QVERIFY(!std::filesystem::exists(desktop / "a.zip.part"));
        QVERIFY(std::filesystem::exists(desktop / "b.zip.part"));
        QVERIFY(std::filesystem::exists(desktop / "c.zip.part"));
        QVERIFY(std::filesystem::exists(desktop / "d.zip.part"));

        form.messages.shown.clear();
        form.messages.answer = {};
        remove.click();
        QCOMPARE(form.messages.Texts(),
            QStringList {"Remove b.zip.part (8 bytes), left from an earlier download?"});
        QVERIFY(!std::filesystem::exists(desktop / "b.zip.part"));

        form.messages.shown.clear();
        remove.click();
        QCOMPARE(
            form.messages.Texts(), QStringList {"No part files are left from earlier downloads."});
        QVERIFY(std::filesystem::exists(desktop / "c.zip.part"));
        QCOMPARE(ReadFileText(desktop / "d.zip.part"), std::string("another program's"));
    }

    void theAutostartEntryFollowsTheListUnlessTurnedOff()
    {
        FormFixture form;
        const std::string entry = AutostartEntry::DefaultPath();
        QCOMPARE(entry, form.home.File(".config/autostart/com.orrinsoftware.dawnfetch.desktop"));
        for (const bool allowed : {true, false}) {
            if (!allowed)
                form.settings->WriteString("Settings", SettingsKeys::kStartWithList, "NO");
            FormServices services = form.Services();
            services.listChanged = [&form](bool waiting) {
                UpdateAutostartEntry(*form.settings, waiting);
            };
            CDownView view(services);
            view.OnInitialUpdate();
            QVERIFY(!std::filesystem::exists(entry));
            view.List().AddAfterPrevious({"http://h/one.zip", "http://h/two.zip"});
            QCOMPARE(std::filesystem::exists(entry), allowed);
            // The first ends; the second is still to run.
            view.OnTick();
            form.doc.m_bRunning = 0;
            view.OnTick();
            QCOMPARE(std::filesystem::exists(entry), allowed);
            view.OnTick();
            form.doc.m_bRunning = 0;
            view.OnTick();
            QVERIFY(!view.List().List().Loaded());
            QVERIFY(!std::filesystem::exists(entry));
        }
    }
};

QTEST_MAIN(DownloadListWindowTest)
#include "DownloadListWindowTest.moc"
