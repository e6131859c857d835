#pragma once

#include "schedule/JobSchedulerHost.h"
#include "schedule/NightSummary.h"
#include "version/DawnfetchAppId.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

// Tells the desktop how a job ended, through the notification service
// (org.freedesktop.Notifications on the session bus), with the program's icon and desktop
// entry. A success offers to show the file: the file manager selects it in its folder
// (org.freedesktop.FileManager1.ShowItems), or, where no file manager answers that, the folder
// is opened. The night's summary offers its files and a retry of its failures. Without a
// notification service nothing happens. Every call is sent without waiting for its answer; a
// notification goes once the service has said whether it reads body markup and which actions it
// takes (GetCapabilities). User-interface thread only; the answers come through its event loop.
class DesktopNotifications final : public QObject
{
    Q_OBJECT

public:
    // Opens a folder some other way, given its path; may be empty.
    using OpenFolder = std::function<void(const QString &folder)>;

    // The program's icon name and its desktop entry's name.
    static constexpr const char *kDesktopEntry = kDawnfetchAppId;
    // The action a success offers; "default" is a click on the notification itself.
    static constexpr const char *kShowAction = "show-in-folder";

    DesktopNotifications(
        QDBusConnection sessionBus, OpenFolder openFolder, QObject *parent = nullptr);
    ~DesktopNotifications() override;

    // Shows the end of a job: `line` is the report line that said so, `file` the downloaded
    // file's path. The line is shown as text: escaped where the service reads body markup. A
    // cancel shows nothing.
    void JobEnded(JobOutcome outcome, const std::string &line, const std::string &file);
    // What the night's summary does when the user takes it: a click opens the "Last Night"
    // window, Retry Failed puts the failed downloads back in the list.
    struct SummaryActions
    {
        std::function<void()> showLastNight;
        std::function<void()> retryFailed;
    };
    // The actions the night's summary offers, where the service takes actions at all; a click
    // on it is "default". Retry Failed only after a night with a failure.
    static constexpr const char *kShowFilesAction = "show-files";
    static constexpr const char *kRetryFailedAction = "retry-failed";
    // Shows how the night went: `summary`'s line, in the category its outcome gives, resident
    // where the service keeps notifications (`persistence`). Show Files shows the files the
    // night saved, selected, or else opens `folder`, where they were saved.
    void ShowNightSummary(
        const NightSummary &summary, const std::string &folder, SummaryActions actions);
    // Shows the countdown before the computer is put away, with a Cancel action that calls
    // `cancel`, in place of the one shown before; an empty `text` takes it away.
    void ShowCountdown(const std::string &text, std::function<void()> cancel);

    // The action the countdown offers.
    static constexpr const char *kCancelAction = "cancel";

    // `text` as body markup shows it: &, <, > and quotes escaped.
    static QString BodyMarkupText(const QString &text);

private slots:
    void OnActionInvoked(uint id, const QString &action);
    void OnNotificationClosed(uint id, uint reason);

private:
    void Notify(JobOutcome outcome, const QString &body, const QString &file);
    void ShowFile(const QString &file);
    // The file manager selects `files`; where it does not answer, `folder` is opened.
    void ShowItems(const QStringList &files, const QString &folder);
    void NotifySummary(const QStringList &capabilities, const QString &line, bool failed,
        const QString &category, QStringList files, const QString &folder, SummaryActions actions);

    QDBusConnection m_bus;
    OpenFolder m_openFolder;
    // The success notifications still shown, with the file each one offers to show.
    std::map<uint, QString> m_files;
    // The night's summaries still shown, with what their actions do.
    struct ShownSummary
    {
        QStringList files;
        QString folder;
        SummaryActions actions;
    };
    std::map<uint, ShownSummary> m_summaries;
    // The countdown's notification (0 until the server named it) and its Cancel.
    uint m_countdownId = 0;
    bool m_countdownShown = false;
    std::function<void()> m_cancelCountdown;
};
