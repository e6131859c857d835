// The token bucket between the receives of a data phase, against a fake clock that the sleeps
// move on: the average it keeps to, the bursts it allows, a change of rate in the middle.

#include "transfer/RateLimiter.h"
#include "tests/support/FakeClock.h"
#include "transfer/Sleeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kChunk = 1024; // as a data phase receives
constexpr std::uint64_t k = RateLimiter::kKilo;
constexpr std::uint64_t M = RateLimiter::kMega;

class ClockSleeper final : public Sleeper
{
public:
    explicit ClockSleeper(FakeClock &clock)
        : m_clock(clock)
    { }
    bool Sleep(std::chrono::milliseconds duration) override
    {
        m_clock.Advance(duration);
        ++m_nSleeps;
        return !m_bBreakOff;
    }

    FakeClock &m_clock;
    int m_nSleeps = 0;
    bool m_bBreakOff = false;
};

class RateLimiterTest : public testing::Test
{
protected:
    // Receives `bytes` from a server that sends each chunk in `perChunk`, under `rate`; the
    // steady time each chunk was taken at is kept.
    void Receive(std::uint64_t bytes, std::uint64_t rate, std::chrono::milliseconds perChunk = 0ms)
    {
        for (std::uint64_t left = bytes; left > 0;) {
            const std::size_t count = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
            m_clock.Advance(perChunk);
            ASSERT_TRUE(m_limiter.Take(count, rate));
            m_taken.push_back({m_clock.Steady(), count});
            left -= count;
        }
    }

    // The most bytes taken within any one second.
    std::uint64_t LargestSecond() const
    {
        std::uint64_t largest = 0;
        std::uint64_t inWindow = 0;
        std::deque<Taken> window;
        for (const Taken &taken : m_taken) {
            window.push_back(taken);
            inWindow += taken.count;
            while (taken.at - window.front().at >= 1s) {
                inWindow -= window.front().count;
                window.pop_front();
            }
            largest = std::max(largest, inWindow);
        }
        return largest;
    }

    struct Taken
    {
        std::chrono::milliseconds at;
        std::size_t count;
    };

    FakeClock m_clock;
    ClockSleeper m_sleeper {m_clock};
    RateLimiter m_limiter {m_clock, m_sleeper};
    std::vector<Taken> m_taken;
};

TEST_F(RateLimiterTest, TheAverageKeepsToTheRateWithinFivePercent)
{
    const struct
    {
        const char *name;
        std::uint64_t rate;
        std::uint64_t bytes;
        std::chrono::milliseconds perChunk;
    } cases[] = {
        {"500k, 3 MB from a fast server", 500 * k, 3 * M, 0ms},
        {"2M, 20 MB", 2 * M, 20 * M, 0ms},
        {"a rate no multiple of a chunk", 1000, 20 * k, 0ms},
        {"less than a chunk a second", 100, 10 * k, 0ms},
        {"far more than a chunk a millisecond", 100 * M, 300 * M, 0ms},
        {"a server that takes a while for each chunk", 256 * k, 4 * M, 1ms},
        {"a last chunk that is short", 64 * k, 1 * M + 100, 0ms},
    };
    for (const auto &[name, rate, bytes, perChunk] : cases) {
        SCOPED_TRACE(name);
        RateLimiter limiter(m_clock, m_sleeper);
        const auto began = m_clock.Steady();
        for (std::uint64_t left = bytes; left > 0;) {
            const std::size_t count = left < kChunk ? static_cast<std::size_t>(left) : kChunk;
            m_clock.Advance(perChunk);
            ASSERT_TRUE(limiter.Take(count, rate));
            left -= count;
        }
        const double seconds = std::chrono::duration<double>(m_clock.Steady() - began).count();
        const double expected = static_cast<double>(bytes) / static_cast<double>(rate);
        EXPECT_NEAR(seconds, expected, expected * 0.05);
    }
}

TEST_F(RateLimiterTest, TheBucketStartsEmpty)
{
    EXPECT_EQ(m_limiter.Debit(kChunk, 512 * k, 0ms), 2ms);
    RateLimiter slow(m_clock, m_sleeper);
    EXPECT_EQ(slow.Debit(kChunk, 1024, 0ms), 1000ms);
}

TEST_F(RateLimiterTest, NoBurstIsLongerThanOneSecondsWorth)
{
    const std::uint64_t rate = 100 * k;
    Receive(200 * k, rate);
    // The server goes quiet for ten seconds, then sends as fast as it can.
    m_clock.Advance(10s);
    m_taken.clear();
    Receive(1 * M, rate);
    EXPECT_LE(LargestSecond(), 2 * rate + kChunk);
    const std::size_t burst = static_cast<std::size_t>(std::count_if(m_taken.begin(), m_taken.end(),
        [&](const Taken &taken) { return taken.at == m_taken.front().at; }));
    EXPECT_LE(burst * kChunk, rate + kChunk) << "at most the bucket at once";
    EXPECT_GE(burst * kChunk, rate - kChunk) << "the quiet second filled the bucket";
}

TEST_F(RateLimiterTest, ARateChangedInTheMiddleHoldsFromTheNextReceive)
{
    Receive(2 * M, 1 * M);
    const auto changed = m_clock.Steady();
    Receive(1 * M, 256 * k);
    const double seconds = std::chrono::duration<double>(m_clock.Steady() - changed).count();
    EXPECT_NEAR(seconds, 4.0, 4.0 * 0.05);

    // No limit, then a limit again: the bucket starts empty once more.
    const int sleepsBefore = m_sleeper.m_nSleeps;
    Receive(10 * M, 0);
    EXPECT_EQ(m_sleeper.m_nSleeps, sleepsBefore) << "0 is no limit";
    EXPECT_EQ(m_limiter.Debit(kChunk, 512 * k, m_clock.Steady()), 2ms);
}

TEST_F(RateLimiterTest, AWaitBrokenOffSaysSo)
{
    m_sleeper.m_bBreakOff = true;
    EXPECT_FALSE(m_limiter.Take(kChunk, 1024));
    EXPECT_TRUE(m_limiter.Take(kChunk, 0)) << "no limit, no wait";
}

} // namespace
