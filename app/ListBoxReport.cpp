#include "app/ListBoxReport.h"

#include "app/ReportTimeDelegate.h"
#include "schedule/StartTime.h"
#include "system/SystemClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QString>

#include <optional>
#include <utility>

namespace {

// Wakes the user-interface thread for a hand-over.
const QEvent::Type kHandOverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

const LocalClock &MachineClock()
{
    static const SystemClock clock;
    return clock;
}

} // namespace

ListBoxReport::ListBoxReport()
    : ListBoxReport(MachineClock())
{ }

ListBoxReport::ListBoxReport(const LocalClock &clock)
    : m_clock(clock)
    , m_ownThread(std::this_thread::get_id())
{ }

ListBoxReport::~ListBoxReport()
{
    Close();
}

void ListBoxReport::Attach(QListWidget *list)
{
    const std::lock_guard lock(m_mutex);
    m_list = list;
    // Every line is one line of text: the list lays out a new one without measuring the rest,
    // however many there are.
    if (m_list) {
        m_list->setUniformItemSizes(true);
        m_list->setItemDelegate(new ReportTimeDelegate(m_list));
    }
}

void ListBoxReport::AddReportLine(const std::string &line)
{
    // The time the line was added, also when the hand-over waits.
    std::string time = TimeNow();
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return;
    if (OnOwnThread()) {
        // Lines handed over earlier come first.
        AppendQueuedLocked();
        AppendLocked(line, time);
        lock.unlock();
        m_handedOver.notify_all();
        return;
    }
    HandOver handOver {line, std::move(time)};
    m_queue.push_back(&handOver);
    lock.unlock();
    QCoreApplication::postEvent(this, new QEvent(kHandOverEvent));
    lock.lock();
    m_handedOver.wait(lock, [&] { return handOver.done || m_closed; });
    // Once closed, Close() has emptied the queue: nothing refers to handOver any more.
}

void ListBoxReport::ClearReport()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        // Lines handed over before the clear go with it.
        AppendQueuedLocked();
        if (m_list)
            m_list->clear();
    }
    m_handedOver.notify_all();
}

void ListBoxReport::Close()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_queue.clear();
    }
    m_handedOver.notify_all();
}

std::optional<std::string> ListBoxReport::LatestLineAfter(const std::string &prefix) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_list)
        return std::nullopt;
    const QString wanted = QString::fromStdString(prefix);
    for (int row = m_list->count() - 1; row >= 0; --row) {
        const QString text = m_list->item(row)->text();
        if (text.startsWith(wanted))
            return text.mid(wanted.size()).toStdString();
    }
    return std::nullopt;
}

bool ListBoxReport::IsClosed() const
{
    const std::lock_guard lock(m_mutex);
    return m_closed;
}

void ListBoxReport::customEvent(QEvent *)
{
    // The only events of its own this object gets are the wake-ups of a hand-over. The event is
    // not looked at: the queue says what there is to do.
    {
        const std::lock_guard lock(m_mutex);
        AppendQueuedLocked();
    }
    m_handedOver.notify_all();
}

bool ListBoxReport::OnOwnThread() const
{
    return std::this_thread::get_id() == m_ownThread;
}

void ListBoxReport::AppendQueuedLocked()
{
    while (!m_queue.empty()) {
        HandOver *handOver = m_queue.front();
        m_queue.pop_front();
        AppendLocked(handOver->line, handOver->time);
        handOver->done = true;
    }
}

std::string ListBoxReport::TimeNow() const
{
    const std::optional<LocalClock::TimeOfDay> now = m_clock.Now();
    return now ? StartTime::Text(now->hour, now->minute) : std::string();
}

void ListBoxReport::AppendLocked(const std::string &line, const std::string &time)
{
    if (!m_list)
        return;
    // A user who has scrolled up to read is left there; otherwise the new line shows.
    const QScrollBar *scroll = m_list->verticalScrollBar();
    const bool following = scroll->value() >= scroll->maximum();
    auto *item = new QListWidgetItem(QString::fromStdString(line));
    const QString shownTime = QString::fromStdString(time);
    item->setData(ReportTimeDelegate::kTimeRole, shownTime);
    // A screen reader hears the time with the line, as it shows.
    item->setData(Qt::AccessibleTextRole,
        shownTime.isEmpty() ? item->text() : shownTime + QStringLiteral(" ") + item->text());
    m_list->addItem(item);
    if (following)
        m_list->scrollToBottom();
}
