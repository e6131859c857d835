// "Save Downloads In": what it opens with, the folder picked through the file dialog, OK's
// writes, OK held back while "This folder:" has none, and Cancel.

#include "settings/windows/SaveInDialog.h"
#include "res/ResourceIds.h"
#include "tests/windows/RecordingSettings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>

namespace {

// A home folder whose user-dirs.dirs names the Download folder.
UserFolderRules Rules()
{
    return {
        [](const char *name) -> std::optional<std::string> {
            if (std::string(name) == "HOME")
                return std::string("/home/u");
            return std::nullopt;
        },
        [](const std::string &path) -> std::optional<std::string> {
            if (path == "/home/u/.config/user-dirs.dirs")
                return std::string("XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
            return std::nullopt;
        },
    };
}

QAbstractButton &Button(SaveInDialog &dialog, int id)
{
    return dialog.Controls().Control<QAbstractButton>(id);
}

} // namespace

class SaveInDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void anEmptyStoreOpensOnTheDesktopBesideBothPaths()
    {
        RecordingSettings settings;
        SaveInDialog dialog(
            settings, Rules(), [](QWidget *, const QString &) { return QString(); });
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Save Downloads In"));
        QVERIFY(Button(dialog, kIdcSaveInDesktop).isChecked());
        QCOMPARE(dialog.Controls().Control<QLabel>(kIdcSaveInDesktopPath).text(),
            QStringLiteral("/home/u/Desktop"));
        QCOMPARE(dialog.Controls().Control<QLabel>(kIdcSaveInDownloadsPath).text(),
            QStringLiteral("/home/u/Téléchargements"));
        Button(dialog, kIdcSaveInDownloads).click();
        Button(dialog, kIdOk).click();
        QCOMPARE(settings.writes, QStringList {"SaveIn=Downloads"});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void aFolderPickedThroughTheFileDialogIsTickedAndWritten()
    {
        RecordingSettings settings;
        QString startedAt = QStringLiteral("none");
        QString answer;
        SaveInDialog dialog(settings, Rules(), [&](QWidget *, const QString &start) {
            startedAt = start;
            return answer;
        });
        dialog.show();
        // "This folder:" with none: OK waits for one.
        Button(dialog, kIdcSaveInPicked).click();
        QVERIFY(!Button(dialog, kIdOk).isEnabled());
        // A cancelled file dialog changes nothing.
        Button(dialog, kIdcSaveInBrowse).click();
        QCOMPARE(startedAt, QString());
        QVERIFY(!Button(dialog, kIdOk).isEnabled());
        Button(dialog, kIdcSaveInDesktop).click();
        answer = QStringLiteral("/media/films");
        Button(dialog, kIdcSaveInBrowse).click();
        QVERIFY(Button(dialog, kIdcSaveInPicked).isChecked());
        QCOMPARE(dialog.Controls().Control<QLineEdit>(kIdcSaveInFolder).text(), answer);
        QVERIFY(Button(dialog, kIdOk).isEnabled());
        Button(dialog, kIdOk).click();
        QCOMPARE(settings.writes, (QStringList {"SaveIn=Folder", "SaveFolder=/media/films"}));
    }

    void theStoredFolderOpensTickedAndCancelWritesNothing()
    {
        RecordingSettings settings;
        settings.WriteString("Settings", "SaveIn", "Folder");
        settings.WriteString("Settings", "SaveFolder", "/media/films");
        settings.writes.clear();
        QString startedAt;
        SaveInDialog dialog(settings, Rules(), [&](QWidget *, const QString &start) {
            startedAt = start;
            return QString();
        });
        dialog.show();
        QVERIFY(Button(dialog, kIdcSaveInPicked).isChecked());
        Button(dialog, kIdcSaveInBrowse).click();
        QCOMPARE(startedAt, QStringLiteral("/media/films"));
        Button(dialog, kIdcSaveInDesktop).click();
        Button(dialog, kIdCancel).click();
        QVERIFY(settings.writes.isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(SaveInDialogTest)
#include "SaveInDialogTest.moc"
