#include "job/AttemptSignals.h"
#include "job/CancelRequest.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/SocketWaits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

using namespace std::chrono_literals;

namespace {

WorkerTimings Timings()
{
    WorkerTimings timings;
    timings.inactivityLimit = 600s;
    timings.sleptSilence = 10s;
    return timings;
}

} // namespace

// The waits note and compare every moment on the clock they are given, the one the network
// services hand in: the inactivity limit, a deadline and the silence after a wake-up all follow it.
TEST(SocketWaitsClock, TheLimitsRunOnTheClockTheWaitsAreGiven)
{
    g_bCancelRequest = 0;
    std::int64_t now = 5'000'000;
    const SocketWaits waits(Timings(), [&now] { return now; });
    waits.NoteActivity();
    EXPECT_EQ(g_tLastActivity.load(), 5'000'000);
    now += 600'000;
    EXPECT_EQ(waits.BlockingHook(), IoResult::Ok);
    now += 1;
    EXPECT_EQ(waits.BlockingHook(), IoResult::Failed) << "past the inactivity limit";

    SocketWaits deadlined(Timings(), [&now] { return now; });
    deadlined.NoteActivity();
    deadlined.SetDeadline(2s);
    now += 2000;
    EXPECT_EQ(deadlined.BlockingHook(), IoResult::Ok);
    now += 1;
    EXPECT_EQ(deadlined.BlockingHook(), IoResult::Failed) << "past the deadline";
}

TEST(SocketWaitsClock, TheSilenceAfterAWakeUpIsCountedOnTheSameClock)
{
    g_bCancelRequest = 0;
    std::int64_t now = 1'000;
    AttemptSignals signals;
    const SocketWaits waits(Timings(), signals, [&now] { return now; });
    waits.NoteActivity();
    signals.woke = true;
    EXPECT_EQ(waits.BlockingHook(), IoResult::Ok);
    now += 10'001;
    EXPECT_EQ(waits.BlockingHook(), IoResult::Failed);
    EXPECT_TRUE(signals.sleptThrough.load());
}
