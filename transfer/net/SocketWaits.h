#pragma once

#include "job/AttemptSignals.h"
#include "transfer/net/NetworkServices.h"
#include "transfer/net/ServerAddress.h"
#include "transfer/net/WorkerTimings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <utility>
#include <vector>

class Socket;
struct pollfd;

// How one socket call of an attempt ended.
enum class IoResult {
    Ok,
    // The call failed, or was broken off by the inactivity limit or the deadline: the stage that
    // made it reports its own failure.
    Failed,
    // A cancel request broke the call off. The request has been cleared; the attempt ends at
    // once with no line and no flag, closing its file and sockets on the way out.
    Cancelled,
};

// The socket calls of the worker thread. Each wait waits in slices; after every slice, whether
// the socket became ready or not, it looks at the cancel request, the inactivity limit and the
// deadline, if one is set (BlockingHook). Once data flows, a receive makes one system call and no
// wait.
class SocketWaits
{
public:
    // Waits that the computer's sleep is never said to: no attempt of a scheduler's job. Every
    // moment they note or compare is read from `steadyClock`, the clock the attempt's network
    // services hand in (NetworkServices::steadyClock).
    explicit SocketWaits(const WorkerTimings &timings,
        std::function<std::int64_t()> steadyClock = SteadyMilliseconds);
    // Waits that write the download out and break off after a sleep as `signals` ask.
    SocketWaits(const WorkerTimings &timings, AttemptSignals &signals,
        std::function<std::int64_t()> steadyClock = SteadyMilliseconds);

    // The server's addresses, in the order they are tried (InterleaveFamilies). A text whose
    // last "." is followed by a digit is taken as a dotted address, and one with a ":" (in
    // brackets or not) as an IPv6 address; neither is ever looked up by name. A name is looked
    // up through `lookUpName` on a thread of its own, which the wait can abandon. Failed: the
    // text is no address and the name has none.
    IoResult ResolveServer(const std::string &host, std::vector<ServerAddress> &addresses,
        const NetworkServices &network);
    IoResult Connect(Socket &socket, const sockaddr_in &address);
    IoResult Connect(Socket &socket, const ServerAddress &address);
    // Connects to the first of `addresses` that answers, trying them as RFC 8305 has it: the
    // next one is started beside the earlier ones once the timings' connectStagger has passed
    // on the network's clock with none of them connected, or at once when the latest one has failed
    // (refused, unreachable). The first to connect becomes `connected`, at `winner` in `addresses`;
    // every other connection is closed. Failed when every address has failed: `noSocket` then says
    // whether the last failure was that no socket could be had for it.
    IoResult ConnectFirst(const std::vector<ServerAddress> &addresses,
        const NetworkServices &network, Socket &connected, std::size_t &winner, bool &noSocket);
    // One send call, once the socket can take data; `sent` is what it took.
    IoResult Send(Socket &socket, const void *data, std::size_t size, std::size_t &sent);
    // At most `size` bytes; `received` 0 means the peer closed the connection.
    IoResult Receive(Socket &socket, void *buffer, std::size_t size, std::size_t &received);
    // The next connection on `listener` from `peer` (any other is closed and the wait goes on).
    IoResult Accept(Socket &listener, const ServerAddress &peer, Socket &accepted);
    // As Accept, while watching `control` too: when a reply arrives there before any connection
    // (or `replyWaiting` says one has arrived already), the wait ends with `replied` set and no
    // connection. A connection that is already waiting is taken first.
    IoResult AcceptOrReply(Socket &listener, const ServerAddress &peer, const Socket *control,
        bool replyWaiting, Socket &accepted, bool &replied);

    // Looks at the cancel request, the inactivity limit and the deadline, as after every slice
    // of a wait; writes the download out when the computer is about to sleep, and breaks the
    // wait off when nothing arrives for too long after it woke.
    IoResult BlockingHook() const;

    // Notes that the attempt made network progress now (g_tLastActivity): the inactivity limit
    // counts from here. Worker thread only.
    void NoteActivity() const;
    // Now, in milliseconds of the waits' steady clock.
    std::int64_t Now() const { return m_steadyClock(); }

    // What writes the attempt's download out to the disk before the computer sleeps. It runs on
    // the thread that waits, the attempt's own.
    void SetWriteOut(std::function<void()> writeOut) { m_writeOut = std::move(writeOut); }

    // Breaks off every wait that is still under way `fromNow` from now, on top of the
    // inactivity limit, until ClearDeadline.
    void SetDeadline(std::chrono::milliseconds fromNow);
    void ClearDeadline();

private:
    static constexpr std::int64_t kNoDeadline = -1;

    IoResult WaitFor(const Socket &socket, short events);
    IoResult WaitForAny(pollfd *watched, std::size_t count);
    // One poll of at most `timeoutMs`, then the hook; Ok whether or not anything became ready.
    IoResult WaitOnce(pollfd *watched, std::size_t count, int timeoutMs, int &ready);

    WorkerTimings m_timings;
    AttemptSignals &m_signals;
    std::function<std::int64_t()> m_steadyClock;
    // When the hook learnt that the computer woke during the attempt, in milliseconds of the
    // steady clock; 0 when it did not, or data has come since.
    mutable std::int64_t m_wokeAt = 0;
    std::function<void()> m_writeOut;
    std::int64_t m_nDeadline = kNoDeadline; // steady milliseconds
};
