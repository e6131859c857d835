// An attempt over a direct connection waits for the network that NetworkManager says is down,
// rather than spend a retry, with a network service and a clock of the test's own.

#include "transfer/NetworkWait.h"
#include "job/NetworkMonitor.h"
#include "tests/support/FakeClock.h"
#include "tests/transfer/WorkerHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Says offline for the first `offlineAnswers` answers, then online (or none, for a service that
// stops answering); each wait for a change moves the clock on by what it was given, and notes it.
class ScriptedNetwork final : public NetworkMonitor
{
public:
    explicit ScriptedNetwork(FakeClock &clock)
        : m_clock(clock)
    { }

    std::unique_ptr<Watch> Open() override
    {
        ++m_nOpened;
        if (!m_bAnswers)
            return nullptr;
        return std::make_unique<ScriptedWatch>(*this);
    }

    FakeClock &m_clock;
    bool m_bAnswers = true;
    int m_nOfflineAnswers = 0; // -1: offline for ever
    std::optional<bool> m_afterOffline = true;
    int m_nOpened = 0;
    std::vector<std::chrono::milliseconds> m_waits;
    // Set during the wait whose number this is (1 for the first), as if the user pressed Cancel.
    int m_nCancelAtWait = 0;
    CNimbDoc *m_pJob = nullptr;
    // m_bWaitingForNetwork as each wait found it.
    std::vector<int> m_waitingFlags;

private:
    class ScriptedWatch final : public Watch
    {
    public:
        explicit ScriptedWatch(ScriptedNetwork &network)
            : m_network(network)
        { }
        std::optional<bool> Online() override
        {
            if (m_network.m_nOfflineAnswers < 0)
                return false;
            if (m_network.m_nOfflineAnswers > 0) {
                --m_network.m_nOfflineAnswers;
                return false;
            }
            return m_network.m_afterOffline;
        }
        void WaitForChange(std::chrono::milliseconds most) override
        {
            m_network.m_waits.push_back(most);
            m_network.m_clock.Advance(most);
            if (m_network.m_pJob) {
                m_network.m_waitingFlags.push_back(m_network.m_pJob->m_bWaitingForNetwork);
                if (static_cast<int>(m_network.m_waits.size()) == m_network.m_nCancelAtWait)
                    m_network.m_pJob->m_bCancelled = 1;
            }
        }

    private:
        ScriptedNetwork &m_network;
    };
};

class NetworkWaitTest : public testing::Test
{
protected:
    NetworkWaitTest()
    {
        // Nothing listens on the discard port: once the attempt goes on, it fails at once.
        m_harness.SetAddress("http://127.0.0.1:9/file.zip");
        m_harness.m_environment.networkState = &m_network;
        m_harness.m_environment.clock = &m_clock;
        m_network.m_pJob = &m_harness.m_job;
    }

    std::vector<std::string> LinesAfterLocating() const
    {
        std::vector<std::string> lines = m_harness.Lines();
        EXPECT_FALSE(lines.empty());
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }

    const std::string kWaitLine = "file.zip from 127.0.0.1: the network is not connected. "
                                  "Waiting for it, at most 30 minutes";
    WorkerHarness m_harness;
    FakeClock m_clock;
    ScriptedNetwork m_network {m_clock};
};

TEST_F(NetworkWaitTest, WaitsWhileOfflineSaysSoOnceAndGoesOnAtTheChange)
{
    m_network.m_nOfflineAnswers = 3;
    m_harness.Run();
    const std::vector<std::string> lines = LinesAfterLocating();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kWaitLine);
    EXPECT_EQ(lines[1].rfind("file.zip from 127.0.0.1: ", 0), 0u) << "the attempt went on";
    // Three answers offline, the first before any wait: three waits, then online.
    EXPECT_EQ(m_network.m_waits, (std::vector<std::chrono::milliseconds>(3, 1000ms)));
    EXPECT_EQ(m_network.m_waitingFlags, (std::vector<int> {1, 1, 1}));
    EXPECT_EQ(m_harness.m_job.m_bWaitingForNetwork, 0);
    EXPECT_EQ(m_network.m_nOpened, 1);
}

TEST_F(NetworkWaitTest, GivesUpWaitingAfterThirtyMinutesAndGoesOn)
{
    m_network.m_nOfflineAnswers = -1;
    m_harness.m_environment.timings.networkCheck = 10s;
    m_harness.Run();
    EXPECT_EQ(m_clock.Steady(), std::chrono::milliseconds(kNetworkWaitLimit));
    EXPECT_EQ(m_network.m_waits.size(), 180u) << "every 10 seconds for 30 minutes";
    const std::vector<std::string> lines = LinesAfterLocating();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], kWaitLine);
    EXPECT_EQ(m_harness.m_job.m_bAttemptFailed, 1) << "then fails as it would have";
    EXPECT_EQ(m_harness.m_job.m_bWaitingForNetwork, 0);
}

TEST_F(NetworkWaitTest, ACancelDuringTheWaitEndsTheAttemptWithoutALine)
{
    m_network.m_nOfflineAnswers = -1;
    m_network.m_nCancelAtWait = 2;
    m_harness.Run();
    EXPECT_EQ(LinesAfterLocating(), std::vector<std::string> {kWaitLine});
    EXPECT_EQ(m_network.m_waits.size(), 2u);
    EXPECT_EQ(m_harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(m_harness.m_job.m_bRunning, 1) << "no flag is written";
    EXPECT_EQ(m_harness.m_job.m_bWaitingForNetwork, 0);
}

TEST_F(NetworkWaitTest, NothingChangesWhereTheNetworkIsUpOrNoServiceAnswers)
{
    const struct
    {
        const char *name;
        bool answers;
        int offlineAnswers;
        std::optional<bool> afterOffline;
    } cases[] = {
        {"online", true, 0, true},
        {"no network service", false, 0, true},
        {"a service that does not answer", true, 0, std::nullopt},
    };
    for (const auto &[name, answers, offlineAnswers, afterOffline] : cases) {
        SCOPED_TRACE(name);
        WorkerHarness harness;
        harness.SetAddress("http://127.0.0.1:9/file.zip");
        ScriptedNetwork network(m_clock);
        network.m_bAnswers = answers;
        network.m_nOfflineAnswers = offlineAnswers;
        network.m_afterOffline = afterOffline;
        harness.m_environment.networkState = &network;
        harness.m_environment.clock = &m_clock;
        harness.Run();
        EXPECT_TRUE(network.m_waits.empty());
        ASSERT_EQ(harness.Lines().size(), 2u);
        EXPECT_NE(harness.Lines()[1], kWaitLine);
        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
    }
}

TEST_F(NetworkWaitTest, ADialUpAttemptDoesNotAsk)
{
    m_network.m_nOfflineAnswers = -1;
    m_harness.m_settings.WriteString("Dawnfetch", "isDialUp", "YES");
    m_harness.m_settings.WriteString("Dawnfetch", "Connection", "Provider");
    m_harness.Run();
    EXPECT_EQ(m_network.m_nOpened, 0);
    EXPECT_EQ(m_harness.m_job.m_bAttemptFailed, 1) << "the stand-in dial-up service has no entry";
}

} // namespace
