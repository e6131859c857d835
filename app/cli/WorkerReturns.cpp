#include "app/cli/WorkerReturns.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

WorkerReturns::WorkerReturns()
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_pipe[0] = m_pipe[1] = -1;
}

WorkerReturns::~WorkerReturns()
{
    for (int &fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void WorkerReturns::Notify()
{
    m_returnCount.fetch_add(1);
    WakeFromSignal();
}

void WorkerReturns::WakeFromSignal() const
{
    // A full pipe already holds a wake-up.
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &byte, 1);
    errno = saved;
}

std::uint64_t WorkerReturns::Count() const
{
    return m_returnCount.load();
}

void WorkerReturns::WaitBeyond(std::uint64_t seen, std::chrono::milliseconds timeout) const
{
    if (m_returnCount.load() > seen)
        return;
    pollfd wake {m_pipe[0], POLLIN, 0};
    if (::poll(&wake, 1, static_cast<int>(timeout.count())) > 0) {
        char bytes[64];
        while (::read(m_pipe[0], bytes, sizeof bytes) > 0) { }
    }
}
