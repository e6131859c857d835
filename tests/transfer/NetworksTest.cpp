#include "tests/support/SchedulerOfJob.h"
#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/net/ServerAddress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What a name has in the test's own look-up, and the names asked for.
class NameTable
{
public:
    NameTable(std::string name, std::vector<std::string> addresses)
        : m_name(std::move(name))
        , m_addresses(std::move(addresses))
    { }

    void Serve(WorkerHarness &harness)
    {
        harness.m_environment.network.lookUpName = [this](const std::string &name) {
            std::vector<ServerAddress> found;
            if (name == m_name) {
                for (const std::string &text : m_addresses)
                    found.push_back(*ServerAddress::FromLiteral(text));
            }
            {
                const std::lock_guard lock(m_mutex);
                m_asked.push_back(name);
            }
            std::call_once(m_once, [this] { m_lookedUp.set_value(); });
            return found;
        };
    }
    std::vector<std::string> Asked() const
    {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }
    // Waits until the name has been looked up.
    bool AwaitLookUp() { return m_lookedUpFuture.wait_for(10s) == std::future_status::ready; }

private:
    std::string m_name;
    std::vector<std::string> m_addresses;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_asked;
    std::once_flag m_once;
    std::promise<void> m_lookedUp;
    std::future<void> m_lookedUpFuture = m_lookedUp.get_future();
};

// A steady clock that shows what the test sets: the attempt's socket waits, its inactivity
// limit and the stagger between addresses all read it.
struct TestClock
{
    std::atomic<std::int64_t> now {0};
    std::atomic<int> reads {0};

    void Serve(WorkerHarness &harness)
    {
        harness.m_environment.network.steadyClock = [this] {
            ++reads;
            return now.load();
        };
    }
    // Waits until the clock has been read more than `count` times.
    bool AwaitReadsBeyond(int count) const
    {
        for (int i = 0; i < 1000 && reads <= count; ++i)
            std::this_thread::sleep_for(10ms);
        return reads > count;
    }
};

// The sockets this process holds open.
int OpenSockets()
{
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().rfind("socket:", 0) == 0)
            ++count;
    }
    return count;
}

// Waits until this process holds more than `count` sockets.
bool AwaitSocketsBeyond(int count)
{
    for (int i = 0; i < 1000 && OpenSockets() <= count; ++i)
        std::this_thread::sleep_for(10ms);
    return OpenSockets() > count;
}

TEST(Networks, AnIpv6AddressInBracketsReachesNginxOnIpv6Alone)
{
    if (const std::string why = Ipv6Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    NginxServer nginx("", "::1");
    WriteTestFile(nginx.RootDir() / "f.bin", 300'000, 31);
    WorkerHarness harness;
    harness.SetAddress("http://[::1]:" + std::to_string(nginx.Port()) + "/f.bin");
    harness.Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(nginx.RootDir() / "f.bin", harness.DownloadPath()), "");
    EXPECT_EQ(nginx.RequestLines(1), std::vector<std::string> {"GET /f.bin HTTP/1.1"});
}

TEST(Networks, TheHostLineAndTheProxysAddressKeepTheBrackets)
{
    if (const std::string why = Ipv6Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    const ScriptStep answer = ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\nbody");
    ScriptedServer server({ScriptStep::ReadUntil("\r\n\r\n"), answer}, "::1");
    WorkerHarness straight;
    straight.SetAddress("http://[::1]:" + std::to_string(server.Port()) + "/f.bin");
    straight.Run();
    EXPECT_EQ(straight.Downloaded(), "body");
    EXPECT_EQ(server.Received().substr(0, server.Received().find("\r\nAccept")),
        "GET /f.bin HTTP/1.1\r\nHost: [::1]:" + std::to_string(server.Port()));

    // A proxy given as an IPv6 address, with brackets or without.
    for (const std::string proxy : {"::1", "[::1]"}) {
        SCOPED_TRACE(proxy);
        ScriptedServer proxyServer({ScriptStep::ReadUntil("\r\n\r\n"), answer}, "::1");
        WorkerHarness proxied;
        const std::string address = "http://[2001:db8::7]:8080/f.bin";
        proxied.SetAddress(address);
        proxied.UseProxy(proxy, proxyServer.Port(), proxy, proxyServer.Port());
        proxied.Run();
        EXPECT_EQ(proxied.Downloaded(), "body");
        const std::string received = proxyServer.Received();
        EXPECT_EQ(received.substr(0, received.find("\r\nAccept")),
            "GET " + address + " HTTP/1.1\r\nHost: [2001:db8::7]:8080");
    }
}

TEST(Networks, ANameIsLookedUpAndALiteralNever)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "f.bin", 1000, 32);
    NameTable names("files.test", {"127.0.0.1"});
    for (const std::string host : {"files.test", "127.0.0.1"}) {
        WorkerHarness harness;
        names.Serve(harness);
        harness.SetAddress("http://" + host + ":" + std::to_string(nginx.Port()) + "/f.bin");
        harness.Run();
        EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating}) << host;
    }
    EXPECT_EQ(names.Asked(), std::vector<std::string> {"files.test"});

    WorkerHarness nowhere;
    NameTable none("other.test", {});
    none.Serve(nowhere);
    nowhere.SetAddress("http://files.test/f.bin");
    nowhere.Run();
    EXPECT_EQ(nowhere.Lines(),
        (std::vector<std::string> {kLocating, nowhere.FailureLine("Website does not exist")}));
}

// ::1 first, where nothing listens: the refusal moves on to 127.0.0.1 at once, though the
// clock never moves on by the stagger.
TEST(Networks, ARefusedAddressGivesWayToTheNextAtOnce)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "f.bin", 1000, 33);
    if (!CanListenOn("::1", nginx.Port()) && Ipv6Unavailable().empty())
        GTEST_SKIP() << "something listens on [::1]:" << nginx.Port();
    NameTable names("both.test", {"127.0.0.1", "::1"});
    TestClock clock;
    WorkerHarness harness;
    names.Serve(harness);
    clock.Serve(harness);
    harness.m_environment.timings.inactivityLimit = 10s;
    harness.SetAddress("http://both.test:" + std::to_string(nginx.Port()) + "/f.bin");
    harness.Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.Downloaded().size(), 1000u);
}

// The first address takes no connection (its queue is full, so the SYN goes unanswered): the
// second starts once the stagger has passed on the clock, not before, and answers.
TEST(Networks, ADeadFirstAddressGivesWayToTheSecondAfterTheStagger)
{
    NginxServer nginx;
    WriteTestFile(nginx.RootDir() / "f.bin", 1000, 34);
    const std::string dead = FindFreeLoopbackAddress(nginx.Port());
    if (dead.empty())
        GTEST_SKIP() << "no loopback address has port " << nginx.Port() << " free";
    ScriptedServer deadServer({ScriptStep::NeverAccept()}, dead, nginx.Port());
    NameTable names("mirror.test", {dead, "127.0.0.1"});
    TestClock clock;
    WorkerHarness harness;
    names.Serve(harness);
    clock.Serve(harness);
    harness.m_environment.timings.inactivityLimit = 30s;
    harness.SetAddress("http://mirror.test:" + std::to_string(nginx.Port()) + "/f.bin");
    const int before = OpenSockets();
    std::thread worker = harness.Start();
    // The race has begun once its first connect is under way, and the stagger runs from the
    // clock's first reading after that connect's socket was made.
    bool started = AwaitSocketsBeyond(before);
    started = started && clock.AwaitReadsBeyond(clock.reads);
    if (!started) {
        clock.now = 1'000'000;
        worker.join();
        FAIL() << "the race never began";
    }

    // However long the wall clock runs, the second address waits for the clock.
    clock.now = harness.m_environment.timings.connectStagger.count() - 1;
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(nginx.RequestLines().empty());
    clock.now = harness.m_environment.timings.connectStagger.count();
    worker.join();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.Downloaded().size(), 1000u);
    EXPECT_EQ(nginx.RequestLines(1), std::vector<std::string> {"GET /f.bin HTTP/1.1"});
}

// Two addresses that never answer, both under way: a cancel ends the race, and every
// connection of it is closed.
TEST(Networks, ACancelDuringTheRaceClosesEveryConnection)
{
    ScriptedServer first({ScriptStep::NeverAccept()});
    const std::string second = FindFreeLoopbackAddress(first.Port());
    if (second.empty())
        GTEST_SKIP() << "no loopback address has port " << first.Port() << " free";
    ScriptedServer secondServer({ScriptStep::NeverAccept()}, second, first.Port());
    NameTable names("stalled.test", {"127.0.0.1", second});
    WorkerHarness harness;
    names.Serve(harness);
    // Every look at the clock is a stagger later: both connects start at once.
    std::atomic<std::int64_t> now {0};
    harness.m_environment.network.steadyClock = [&] { return now += 1000; };
    harness.m_environment.timings.inactivityLimit = 30s;
    harness.SetAddress("http://stalled.test:" + std::to_string(first.Port()) + "/f.bin");
    SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
    const int before = OpenSockets();
    std::thread worker = harness.Start();
    ASSERT_TRUE(names.AwaitLookUp());
    std::this_thread::sleep_for(200ms);
    EXPECT_GE(OpenSockets(), before + 2) << "both connects under way";
    scheduler.Cancel();
    worker.join();
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(OpenSockets(), before);
}

TEST(Networks, AddressesTakeTurnsByFamilyIpv6First)
{
    std::vector<ServerAddress> given;
    for (const char *text : {"192.0.2.1", "192.0.2.2", "2001:db8::1", "192.0.2.3", "2001:db8::2"})
        given.push_back(*ServerAddress::FromLiteral(text));
    std::vector<std::string> ordered;
    for (const ServerAddress &address : InterleaveFamilies(given))
        ordered.push_back(address.Text());
    EXPECT_EQ(ordered,
        (std::vector<std::string> {
            "2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2", "192.0.2.3"}));
}

} // namespace
