// The "Download List" window over the form: entries added from its dialog and from the
// Clipboard, the rows as three downloads from nginx run one after another with real workers,
// the list back after a restart, the exit question's sentence and the autostart entry.

#include "app/DownloadListWindow.h"
#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/ListEntryDialog.h"
#include "app/ListProgressDelegate.h"
#include "app/ListTableModel.h"
#include "desktop/AutostartEntry.h"
#include "res/ResourceIds.h"
#include "res/ValueLabel.h"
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

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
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

// Each row as a screen reader hears it: its first cell's accessible text.
QStringList Rows(const DownloadListWindow &window)
{
    const QAbstractItemModel &model = *window.Table().model();
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data(Qt::AccessibleTextRole).toString();
    return texts;
}

QString Cell(const DownloadListWindow &window, int row, int column)
{
    return window.Table().model()->index(row, column).data().toString();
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
            (QStringList {"a.zip from alpha, starts at 2:30 AM, 5 retries, waiting",
                "b.zip from beta, starts now, 3 retries, waiting"}));
        QCOMPARE(view.Controls().Control<QLineEdit>(kIdcAddress).text(),
            QStringLiteral("http://alpha/a.zip"));
        QVERIFY(!view.Controls().Control<QLineEdit>(kIdcAddress).isEnabled());
        QCOMPARE(view.StatusText(), QStringLiteral("Waiting to start at 2:30 AM"));
        // The form's own OK is refused while an entry is in it.
        QVERIFY(view.List().List().Loaded() == std::size_t {0});
    }

    void theTableShowsEachColumnTheProgressBarAndTheRowAsASentence()
    {
        FormFixture form;
        form.clock.Set(1, 5);
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.List().AddAfterPrevious({"http://alpha/a.zip", "http://beta/b.zip"});
        view.OnTick(); // a.zip runs
        form.doc.m_nBytesExpected = 1'000'000;
        form.clock.Advance(2s);
        form.doc.m_nBytesReceived = 450'000;
        view.OnTick();
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        const QAbstractItemModel &model = *window.Table().model();

        QStringList titles;
        for (int column = 0; column < model.columnCount(); ++column)
            titles << model.headerData(column, Qt::Horizontal).toString();
        QCOMPARE(titles,
            (QStringList {"Name", "Host", "Start", "Progress", "Speed", "Time left", "State"}));
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << Cell(window, 0, column);
        QCOMPARE(cells,
            (QStringList {"a.zip", "alpha", "started 1:05 AM", "45%", "225 kB/s", "3 seconds",
                "downloading"}));
        QCOMPARE(Rows(window),
            (QStringList {"a.zip from alpha, started at 1:05 AM, 45%, 225 kB/s, 3 seconds "
                          "left, 3 retries, downloading",
                "b.zip from beta, starts after the one before, 3 retries, waiting"}));
        // The sentence is the first cell's alone, and its tooltip.
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), Rows(window)[0]);
        QVERIFY(!model.index(0, 1).data(Qt::AccessibleTextRole).isValid());
        // The bar: its value and the status bar's way of writing it; none for a waiting row.
        const QModelIndex progress = model.index(0, ListTableModel::kProgress);
        QCOMPARE(progress.data(ListTableModel::kPercentRole).toInt(), 45);
        QStyleOptionViewItem option;
        option.rect = window.Table().visualRect(progress);
        const auto bar = ListProgressDelegate::Bar(option, progress);
        QVERIFY(bar.has_value());
        QCOMPARE(bar->progress, 45);
        QCOMPARE(bar->maximum, 100);
        QCOMPARE(bar->text, QStringLiteral("45%"));
        QVERIFY(!ListProgressDelegate::Bar(option, model.index(1, ListTableModel::kProgress)));
        QVERIFY(dynamic_cast<ListProgressDelegate *>(
            window.Table().itemDelegateForColumn(ListTableModel::kProgress)));
        // What assistive technology is given for the first cell, and the table's name.
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&window.Table());
        QVERIFY(table && table->tableInterface());
        QCOMPARE(
            table->text(QAccessible::Name), QStringLiteral("Downloads, in the order they run"));
        QAccessibleInterface *cell = table->tableInterface()->cellAt(1, 0);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), Rows(window)[1]);

        // Done: greyed, the bar full.
        form.doc.m_bRunning = 0;
        view.OnTick();
        QCOMPARE(Cell(window, 0, ListTableModel::kState), QStringLiteral("done"));
        QCOMPARE(
            model.index(0, ListTableModel::kProgress).data(ListTableModel::kPercentRole).toInt(),
            100);
        QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QBrush>(),
            QApplication::palette().brush(QPalette::Disabled, QPalette::Text));
        QVERIFY(!model.index(1, 0).data(Qt::ForegroundRole).isValid());
    }

    void aFailedRowIsRetriedWithItsPartFileBelowTheRunningOne()
    {
        FormFixture form;
        form.clock.Set(1, 0);
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.List().AddAfterPrevious({"http://h/one.zip", "http://h/two.zip"});
        view.OnTick();
        const PartFileMark part {"one.zip.part", 1, 8, 99, 300, 1234, "/home/u/Desktop"};
        form.doc.m_resume.partFile = part;
        form.doc.m_resume.wholeFileSize = 1000;
        form.doc.m_bNoRetry = 1;
        form.doc.m_bAttemptFailed = 1;
        view.OnTick(); // one.zip fails for good; two.zip runs
        QCOMPARE(form.doc.m_strAddress, std::string("http://h/two.zip"));
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        const DialogControls &controls = window.Controls();
        QCOMPARE(Cell(window, 0, ListTableModel::kProgress), QStringLiteral("30%"));

        auto &retry = controls.Control<QPushButton>(kIdcListRetry);
        auto &remove = controls.Control<QPushButton>(kIdcListRemove);
        auto &up = controls.Control<QPushButton>(kIdcListUp);
        auto &down = controls.Control<QPushButton>(kIdcListDown);
        window.Table().selectRow(1); // the running one
        QVERIFY(!retry.isEnabled());
        QVERIFY(!remove.isEnabled());
        QVERIFY(!up.isEnabled());
        QVERIFY(!down.isEnabled());
        window.Table().selectRow(0);
        QVERIFY(retry.isEnabled());
        QVERIFY(remove.isEnabled());
        QVERIFY(!down.isEnabled()); // it would pass the running one
        retry.click();
        QCOMPARE(Rows(window),
            (QStringList {"two.zip from h, started at 1:00 AM, 3 retries, downloading",
                "one.zip from h, starts after the one before, 30%, 3 retries, waiting"}));
        // The selection went with it.
        QCOMPARE(window.Table().selectionModel()->selectedRows().value(0).row(), 1);
        QVERIFY(!up.isEnabled());
        QCOMPARE(view.List().List().entries[1].resume.partFile, part);

        form.doc.m_bRunning = 0; // two.zip is done; one.zip goes on from its part file
        form.doc.m_resume.partFile = {};
        view.OnTick();
        QCOMPARE(form.doc.m_strAddress, std::string("http://h/one.zip"));
        QCOMPARE(form.doc.m_resume.partFile, part);
        // A finished row may go.
        window.Table().selectRow(0);
        QVERIFY(remove.isEnabled());
        remove.click();
        QCOMPARE(view.List().List().entries.size(), std::size_t {1});
    }

    void changeStartShowsTheEntrysStartAndOffersAfterTheOneBefore()
    {
        FormFixture form;
        form.clock.Set(1, 0);
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.List().StopList();
        JobFormValues later;
        later.m_strAddressText = "http://alpha/a.zip";
        later.m_strHourText = "2";
        later.m_strMinuteText = "30";
        later.m_nAmPm = kAmPmPm;
        later.m_strRetriesText = "5";
        QVERIFY(view.List().AddEntry(later));
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        window.Table().selectRow(0);
        auto &change = window.Controls().Control<QPushButton>(kIdcListChangeStart);
        QVERIFY(change.isEnabled());

        // Prefilled; then "after the one before" unticks " Now", and the other way round.
        QStringList shown;
        AnswerEntryDialog([&shown](ListEntryDialog &dialog) {
            const DialogControls &controls = dialog.Controls();
            auto &now = controls.Control<QCheckBox>(kIdcNow);
            auto &after = controls.Control<QCheckBox>(kIdcAfterPrevious);
            shown << controls.Control<QLineEdit>(kIdcAddress).text()
                  << controls.Control<QLineEdit>(kIdcHour).text()
                  << controls.Control<QLineEdit>(kIdcMinute).text()
                  << (controls.Control<QRadioButton>(kIdcPm).isChecked() ? "PM" : "AM")
                  << controls.Control<QLineEdit>(kIdcRetries).text()
                  << (now.isChecked() ? "now" : "") << (after.isChecked() ? "after" : "");
            QVERIFY(controls.Control<QLineEdit>(kIdcRetries).isReadOnly());
            now.setChecked(true);
            after.setChecked(true);
            QVERIFY(!now.isChecked());
        });
        change.click();
        QCOMPARE(shown, (QStringList {"http://alpha/a.zip", "2", "30", "PM", "5", "", ""}));
        QCOMPARE(view.List().List().entries[0].start, EntryStart::AfterPrevious());
        QCOMPARE(Cell(window, 0, ListTableModel::kStart), QStringLiteral("after the one before"));

        shown.clear();
        AnswerEntryDialog([&shown](ListEntryDialog &dialog) {
            auto &after = dialog.Controls().Control<QCheckBox>(kIdcAfterPrevious);
            shown << (after.isChecked() ? "after" : "");
            dialog.Controls().Control<QCheckBox>(kIdcNow).setChecked(true);
            QVERIFY(!after.isChecked());
        });
        change.click();
        QCOMPARE(shown, QStringList {"after"});
        QCOMPARE(view.List().List().entries[0].start, EntryStart::Now());
        QVERIFY(form.messages.shown.empty());
    }

    // The question comes once nothing is left to run, as a bar in the list window that takes
    // no keystroke: never a box, never at Stop List while entries are held.
    void theEndQuestionIsABarThatWaitsForTheListsEnd()
    {
        FormFixture form;
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.List().AddAfterPrevious(
            {"http://h/one.zip", "http://h/two.zip", "http://h/three.zip"});
        view.OnTick();
        form.doc.m_bNoRetry = 1;
        form.doc.m_bAttemptFailed = 1;
        view.OnTick(); // one.zip fails for good; two.zip runs
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        QWidget &bar = *window.QuestionControls().Control<QPushButton>(kIdcListSave).parentWidget();
        window.Controls().Control<QPushButton>(kIdcListStop).click();
        view.OnTick(); // two.zip is canceled; three.zip is held
        QVERIFY(!bar.isVisible());
        QVERIFY(form.messages.shown.empty());

        // Closed meanwhile, and the focus in the table.
        window.hide();
        window.Table().setFocus();
        window.Controls().Control<QPushButton>(kIdcListStart).click();
        view.OnTick();
        form.doc.m_bRunning = 0;
        view.OnTick(); // three.zip is done: the list has ended
        QVERIFY(window.isVisible());
        QVERIFY(bar.isVisible());
        QVERIFY(form.messages.shown.empty());
        QCOMPARE(window.QuestionControls().Control<ValueLabel>(kIdcListQuestion).text(),
            QStringLiteral("2 downloads failed or were canceled: http://h/one.zip and "
                           "http://h/two.zip. Would you like to save their addresses in the "
                           "Clipboard?"));
        QCOMPARE(window.focusWidget(), &window.Table());
        // A Return meant for the table answers nothing.
        QTest::keyClick(&window.Table(), Qt::Key_Return);
        QVERIFY(bar.isVisible());
        QVERIFY(!QApplication::activeModalWidget());

        window.QuestionControls().Control<QPushButton>(kIdcListSave).click();
        QVERIFY(!bar.isVisible());
        QCOMPARE(
            form.settings->ReadString("SavedURLs", "FailedURL0"), std::string("http://h/one.zip"));
        QCOMPARE(
            form.settings->ReadString("SavedURLs", "CancelURL0"), std::string("http://h/two.zip"));
    }

    void anAreaOfAnotherKindStandsAboveOrBelowTheTableInTheTabOrder()
    {
        FormFixture form;
        CDownView &view = form.MakeView();
        view.OnInitialUpdate();
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        auto *above = new QLineEdit;
        auto *below = new QLineEdit;
        window.AddArea(*below, DownloadListWindow::AreaPlace::BelowTable);
        window.AddArea(*above, DownloadListWindow::AreaPlace::AboveTable);
        window.adjustSize();
        QVERIFY(above->geometry().bottom() < window.Table().mapTo(&window, QPoint(0, 0)).y());
        QVERIFY(below->geometry().top() > window.Controls()
                                              .Control<QPushButton>(kIdcListStop)
                                              .mapTo(&window, QPoint(0, 0))
                                              .y());
        const auto next = [](QWidget *widget) {
            do
                widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus));
            return widget;
        };
        QCOMPARE(next(above), static_cast<QWidget *>(&window.Table()));
        QCOMPARE(next(&window.Controls().Control<QPushButton>(kIdcListRemoveLeftovers)),
            static_cast<QWidget *>(below));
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
            (QStringList {"two.zip from h, starts after the one before, 3 retries, waiting",
                "three.zip from h, starts after the one before, 3 retries, waiting"}));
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
            for (int row = 0; row < window.Table().model()->rowCount() && row < 3; ++row) {
                const QString kind =
                    Cell(window, row, ListTableModel::kState).section(' ', 0, 0).remove(',');
                if (seen[row].empty() || seen[row].back() != kind)
                    seen[row].push_back(kind);
            }
        });

        view.List().AddAfterPrevious({base + names[0], base + names[1], base + names[2]});
        QTRY_VERIFY_WITH_TIMEOUT(!view.List().List().Loaded(), 60000);
        QCOMPARE(Rows(window).size(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(Cell(window, row, ListTableModel::kState), QStringLiteral("done"));
            QCOMPARE(Cell(window, row, ListTableModel::kProgress), QStringLiteral("100%"));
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

    // Retry on a canceled row: the download goes on from the part file the cancel kept.
    void aCanceledDownloadFromNginxIsRetriedFromItsPartFile()
    {
        NginxServer nginx({}, "127.0.0.1",
            [](int, const std::vector<int> &) { return std::string("limit_rate 500k;\n"); });
        const std::string address =
            "http://127.0.0.1:" + std::to_string(nginx.Port()) + "/retried.bin";
        WriteTestFile(nginx.RootDir() / "retried.bin", 1'500'000, 7);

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

        view.List().AddAfterPrevious({address});
        QTRY_VERIFY_WITH_TIMEOUT(form.doc.m_nBytesReceived > 300'000, 20000);
        view.OnCancelJob();
        QTRY_COMPARE_WITH_TIMEOUT(
            Cell(window, 0, ListTableModel::kState), QStringLiteral("canceled"), 20000);
        QVERIFY(workers.WaitForAll(5s));
        const std::filesystem::path desktop = form.home.Path() + "/Desktop";
        QVERIFY(std::filesystem::exists(desktop / "retried.bin.part"));

        window.Table().selectRow(0);
        window.Controls().Control<QPushButton>(kIdcListRetry).click();
        QTRY_COMPARE_WITH_TIMEOUT(
            Cell(window, 0, ListTableModel::kState), QStringLiteral("done"), 30000);
        QCOMPARE(FileDifference(nginx.RootDir() / "retried.bin", desktop / "retried.bin"),
            std::string());
        const auto &report = view.Controls().Control<QListWidget>(kIdcReport);
        QStringList resumed;
        for (int row = 0; row < report.count(); ++row) {
            if (report.item(row)->text().startsWith(QStringLiteral("Resuming retried.bin")))
                resumed << report.item(row)->text();
        }
        QCOMPARE(resumed.size(), 1);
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
            (QStringList {"a.zip from alpha, starts at 2:30 AM, 3 retries, waiting",
                "b.zip from beta, starts after the one before, 3 retries, waiting"}));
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
        view.ListWindow()->Table().selectRow(0);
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
