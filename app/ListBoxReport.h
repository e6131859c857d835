#pragma once

#include "job/ProgressReport.h"
#include "system/LocalClock.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QListWidget;

// The progress report shown in a list box (control 1011 of the scheduling form).
//
// Each line shows the time it was added, read from the clock, in a column of its own; the
// item's text is the line alone.
//
// Made on the user-interface thread, which alone touches the list. A line added there is
// appended at once. A line added from another thread is handed over: it is queued, the
// user-interface thread is woken by a posted event and appends it, and the adding thread waits
// until then, so lines appear in the order in which they were added. The hand-over is served by
// every event loop, the nested one of a modal message box included.
//
// Close() ends the report for good: later lines are dropped, and a thread waiting on a hand-over
// returns at once. The object itself must outlive every thread that may still add lines; the
// program keeps it until its workers are gone.
class ListBoxReport final : public QObject, public ProgressReport
{
public:
    // Times from the machine's clock, which lasts as long as the program: a worker that
    // outlives the program's objects may still add lines.
    ListBoxReport();
    // Times from `clock`, which must outlive the report.
    explicit ListBoxReport(const LocalClock &clock);
    ~ListBoxReport() override;

    ListBoxReport(const ListBoxReport &) = delete;
    ListBoxReport &operator=(const ListBoxReport &) = delete;

    // The list box to show the lines in. User-interface thread.
    void Attach(QListWidget *list);

    // Any thread. The list scrolls to show the new line, unless the user has scrolled up from
    // its end to read: then it stays where the user put it.
    void AddReportLine(const std::string &line) override;
    // User-interface thread.
    void ClearReport() override;
    // The text of the latest line shown that begins with `prefix`, without the prefix; none when
    // no line does. User-interface thread.
    std::optional<std::string> LatestLineAfter(const std::string &prefix) const;

    // Any thread.
    void Close();
    bool IsClosed() const;

protected:
    void customEvent(QEvent *event) override;

private:
    struct HandOver
    {
        std::string line;
        std::string time;
        bool done = false;
    };

    bool OnOwnThread() const;
    // Appends every queued line; user-interface thread, with m_mutex held.
    void AppendQueuedLocked();
    void AppendLocked(const std::string &line, const std::string &time);
    // The time of day now, as the report shows it; empty when the clock shows none.
    std::string TimeNow() const;

    const LocalClock &m_clock;
    const std::thread::id m_ownThread;
    QPointer<QListWidget> m_list;

    mutable std::mutex m_mutex;
    std::condition_variable m_handedOver;
    std::deque<HandOver *> m_queue;
    bool m_closed = false;
};
