#include "desktop/DesktopNotifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace {

constexpr const char *kNotificationsService = "org.freedesktop.Notifications";
constexpr const char *kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char *kNotificationsInterface = "org.freedesktop.Notifications";
constexpr const char *kFileManagerService = "org.freedesktop.FileManager1";
constexpr const char *kFileManagerPath = "/org/freedesktop/FileManager1";
constexpr const char *kFileManagerInterface = "org.freedesktop.FileManager1";
// The server's own default time before a notification goes.
constexpr int kDefaultExpiry = -1;

struct Wording
{
    const char *summary;
    const char *category; // one of the desktop notification service's standard categories
};

Wording WordingOf(JobOutcome outcome)
{
    if (outcome == JobOutcome::Succeeded)
        return {"Download complete", "transfer.complete"};
    return {"Download failed", "transfer.error"};
}

} // namespace

DesktopNotifications::DesktopNotifications(
    QDBusConnection sessionBus, OpenFolder openFolder, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(sessionBus))
    , m_openFolder(std::move(openFolder))
{
    m_bus.connect(QLatin1String(kNotificationsService), QLatin1String(kNotificationsPath),
        QLatin1String(kNotificationsInterface), QStringLiteral("ActionInvoked"), this,
        SLOT(OnActionInvoked(uint, QString)));
    m_bus.connect(QLatin1String(kNotificationsService), QLatin1String(kNotificationsPath),
        QLatin1String(kNotificationsInterface), QStringLiteral("NotificationClosed"), this,
        SLOT(OnNotificationClosed(uint, uint)));
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::JobEnded(
    JobOutcome outcome, const std::string &line, const std::string &file)
{
    // A cancel is the user's own doing, with the program in front of them: nothing to tell.
    if (!m_bus.isConnected() || outcome == JobOutcome::Cancelled)
        return;
    // Whether the body is read as markup is the service's to say: ask it first.
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        QLatin1String(kNotificationsService), QLatin1String(kNotificationsPath),
        QLatin1String(kNotificationsInterface), QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(capabilities), this);
    const QString body = QString::fromStdString(line);
    const QString path = QString::fromStdString(file);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, outcome, body, path](QDBusPendingCallWatcher *finished) {
            const QDBusPendingReply<QStringList> reply = *finished;
            finished->deleteLater();
            if (reply.isError() && reply.error().type() == QDBusError::ServiceUnknown)
                return;
            const bool markup =
                reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
            Notify(outcome, markup ? BodyMarkupText(body) : body, path);
        });
}

QString DesktopNotifications::BodyMarkupText(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return escaped;
}

void DesktopNotifications::Notify(JobOutcome outcome, const QString &body, const QString &file)
{
    const Wording wording = WordingOf(outcome);
    const bool success = outcome == JobOutcome::Succeeded;
    QStringList actions;
    if (success) {
        const QString show = QStringLiteral("Show in Folder");
        actions << QStringLiteral("default") << show << QLatin1String(kShowAction) << show;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(kDesktopEntry));
    hints.insert(QStringLiteral("category"), QLatin1String(wording.category));

    QDBusMessage notify = QDBusMessage::createMethodCall(QLatin1String(kNotificationsService),
        QLatin1String(kNotificationsPath), QLatin1String(kNotificationsInterface),
        QStringLiteral("Notify"));
    notify << QStringLiteral("Dawnfetch") << 0u << QLatin1String(kDesktopEntry)
           << QLatin1String(wording.summary) << body << actions << hints << kDefaultExpiry;
    const QDBusPendingCall call = m_bus.asyncCall(notify);
    if (!success)
        return;
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, file](QDBusPendingCallWatcher *finished) {
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isValid())
                m_files[reply.value()] = file;
            finished->deleteLater();
        });
}

void DesktopNotifications::ShowNightSummary(
    const NightSummary &summary, const std::string &folder, SummaryActions actions)
{
    if (!m_bus.isConnected() || summary.Empty())
        return;
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        QLatin1String(kNotificationsService), QLatin1String(kNotificationsPath),
        QLatin1String(kNotificationsInterface), QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(capabilities), this);
    QStringList files;
    for (const std::string &file : summary.SavedFiles())
        files << QString::fromStdString(file);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, line = QString::fromStdString(summary.Line()), failed = summary.AnyFailed(),
            category = QString::fromStdString(summary.Category()), files = std::move(files),
            folder = QString::fromStdString(folder),
            actions = std::move(actions)](QDBusPendingCallWatcher *finished) {
            const QDBusPendingReply<QStringList> reply = *finished;
            finished->deleteLater();
            if (reply.isError() && reply.error().type() == QDBusError::ServiceUnknown)
                return;
            NotifySummary(reply.isValid() ? reply.value() : QStringList(), line, failed, category,
                files, folder, actions);
        });
}

void DesktopNotifications::NotifySummary(const QStringList &capabilities, const QString &line,
    bool failed, const QString &category, QStringList files, const QString &folder,
    SummaryActions actions)
{
    const bool markup = capabilities.contains(QStringLiteral("body-markup"));
    // A service that lists no actions shows none, and a click does nothing there.
    const bool takesActions = capabilities.contains(QStringLiteral("actions"));
    QStringList offered;
    if (takesActions) {
        offered << QStringLiteral("default") << QStringLiteral("Last Night")
                << QLatin1String(kShowFilesAction) << QStringLiteral("Show Files");
        if (failed)
            offered << QLatin1String(kRetryFailedAction) << QStringLiteral("Retry Failed");
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(kDesktopEntry));
    hints.insert(QStringLiteral("category"), category);
    // Where the service keeps notifications, the summary stays until the user has seen it,
    // whichever action is taken.
    if (capabilities.contains(QStringLiteral("persistence")))
        hints.insert(QStringLiteral("resident"), true);

    QDBusMessage notify = QDBusMessage::createMethodCall(QLatin1String(kNotificationsService),
        QLatin1String(kNotificationsPath), QLatin1String(kNotificationsInterface),
        QStringLiteral("Notify"));
    notify << QStringLiteral("Dawnfetch") << 0u << QLatin1String(kDesktopEntry)
           << QStringLiteral("Last Night") << (markup ? BodyMarkupText(line) : line) << offered
           << hints << kDefaultExpiry;
    const QDBusPendingCall call = m_bus.asyncCall(notify);
    if (!takesActions)
        return;
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, shown = ShownSummary {std::move(files), folder, std::move(actions)}](
            QDBusPendingCallWatcher *finished) {
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isValid())
                m_summaries[reply.value()] = shown;
            finished->deleteLater();
        });
}

void DesktopNotifications::ShowCountdown(const std::string &text, std::function<void()> cancel)
{
    if (!m_bus.isConnected())
        return;
    if (text.empty()) {
        m_cancelCountdown = nullptr;
        m_countdownShown = false;
        if (m_countdownId != 0) {
            QDBusMessage close = QDBusMessage::createMethodCall(
                QLatin1String(kNotificationsService), QLatin1String(kNotificationsPath),
                QLatin1String(kNotificationsInterface), QStringLiteral("CloseNotification"));
            close << m_countdownId;
            m_bus.asyncCall(close);
        }
        m_countdownId = 0;
        return;
    }
    m_cancelCountdown = std::move(cancel);
    const bool first = !m_countdownShown;
    m_countdownShown = true;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(kDesktopEntry));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    // Shown until the countdown ends, which takes it away.
    constexpr int kNeverExpires = 0;
    QDBusMessage notify = QDBusMessage::createMethodCall(QLatin1String(kNotificationsService),
        QLatin1String(kNotificationsPath), QLatin1String(kNotificationsInterface),
        QStringLiteral("Notify"));
    notify << QStringLiteral("Dawnfetch") << m_countdownId << QLatin1String(kDesktopEntry)
           << QString::fromStdString(text) << QString()
           << QStringList {QLatin1String(kCancelAction), QStringLiteral("Cancel")} << hints
           << kNeverExpires;
    const QDBusPendingCall call = m_bus.asyncCall(notify);
    if (!first)
        return;
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher *finished) {
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isValid() && m_countdownShown)
                m_countdownId = reply.value();
            finished->deleteLater();
        });
}

void DesktopNotifications::OnActionInvoked(uint id, const QString &action)
{
    if (id != 0 && id == m_countdownId && action == QLatin1String(kCancelAction)) {
        if (const std::function<void()> cancel = m_cancelCountdown)
            cancel();
        return;
    }
    if (const auto summary = m_summaries.find(id); summary != m_summaries.end()) {
        // A copy: the action may show a window, whose event loop may close the notification.
        const ShownSummary shown = summary->second;
        if (action == QLatin1String("default") && shown.actions.showLastNight)
            shown.actions.showLastNight();
        else if (action == QLatin1String(kShowFilesAction))
            ShowItems(shown.files, shown.folder);
        else if (action == QLatin1String(kRetryFailedAction) && shown.actions.retryFailed)
            shown.actions.retryFailed();
        return;
    }
    const auto found = m_files.find(id);
    if (found == m_files.end())
        return;
    if (action == QLatin1String("default") || action == QLatin1String(kShowAction))
        ShowFile(found->second);
}

void DesktopNotifications::OnNotificationClosed(uint id, uint reason)
{
    static_cast<void>(reason);
    m_files.erase(id);
    m_summaries.erase(id);
    if (id != 0 && id == m_countdownId)
        m_countdownId = 0;
}

void DesktopNotifications::ShowFile(const QString &file)
{
    ShowItems({file}, QFileInfo(file).absolutePath());
}

void DesktopNotifications::ShowItems(const QStringList &files, const QString &folder)
{
    if (files.isEmpty()) {
        if (m_openFolder)
            m_openFolder(folder);
        return;
    }
    QStringList uris;
    for (const QString &file : files)
        uris << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QDBusMessage showItems = QDBusMessage::createMethodCall(QLatin1String(kFileManagerService),
        QLatin1String(kFileManagerPath), QLatin1String(kFileManagerInterface),
        QStringLiteral("ShowItems"));
    showItems << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(showItems), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, folder](QDBusPendingCallWatcher *finished) {
            if (finished->isError() && m_openFolder)
                m_openFolder(folder);
            finished->deleteLater();
        });
}
