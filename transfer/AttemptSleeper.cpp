#include "transfer/AttemptSleeper.h"

#include "transfer/net/SocketWaits.h"

#include <algorithm>
#include <thread>

AttemptSleeper::AttemptSleeper(const std::atomic<std::int32_t> &cancelled,
    std::chrono::milliseconds slice, const SocketWaits &waits)
    : m_cancelled(cancelled)
    , m_slice(std::max(slice, std::chrono::milliseconds(1)))
    , m_waits(waits)
{ }

bool AttemptSleeper::Sleep(std::chrono::milliseconds duration)
{
    for (std::chrono::milliseconds left = duration; left.count() > 0; left -= m_slice) {
        if (m_cancelled != 0)
            return false;
        std::this_thread::sleep_for(std::min(left, m_slice));
        m_waits.NoteActivity();
    }
    return m_cancelled == 0;
}
