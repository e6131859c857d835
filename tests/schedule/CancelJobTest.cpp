/*
 * Puts the job record by hand into each state a cancel can meet, calls OnCancelJob and checks that
 * the outcome is the same: one line of text and a reset record marked as cancelled. Only the
 * request flag differs by row, being raised just where m_bRunning was set.
 */
#include "tests/schedule/SchedulerFixture.h"

#include <string>
#include <vector>

using Events = std::vector<std::string>;

TEST_F(SchedulerTest, CancelWorksInEveryStateAndAsksForTheSocketCallOnlyWhileRunning)
{
    const struct
    {
        const char *name;
        int waiting;
        int running;
        int attemptFailed;
        int cancelled;
        std::uint32_t attempt;
        int cancelRequest;
    } cases[] = {
        {"no job", 0, 0, 0, 0, 0, 0},
        {"waiting for the start time", 1, 0, 0, 0, 0, 0},
        {"attempt under way", 0, 1, 0, 0, 1, 1},
        {"attempt failed, not yet dealt with", 0, 1, 1, 0, 2, 1},
        {"attempt completed, not yet reported", 0, 0, 0, 0, 1, 0},
        {"cancelled already", 0, 0, 0, 1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // This global outlives the row. Without the reset, the 1 raised for "attempt failed" would
        // still stand in the "attempt completed" row, which expects 0.
        g_bCancelRequest = 0;
        m_job.m_bWaiting = c.waiting;
        m_job.m_bRunning = c.running;
        m_job.m_bAttemptFailed = c.attemptFailed;
        m_job.m_bCancelled = c.cancelled;
        m_job.m_nAttempt = c.attempt;
        m_job.m_nBytesReceived = 4096;

        m_scheduler.OnCancelJob();

        EXPECT_EQ(TakeEvents(), Events {"line: Download canceled."});
        EXPECT_EQ(g_bCancelRequest, c.cancelRequest);
        EXPECT_EQ(m_job.m_bAttemptFailed, 0);
        EXPECT_EQ(m_job.m_bWaiting, 0);
        EXPECT_EQ(m_job.m_nBytesReceived, 0);
        EXPECT_EQ(m_job.m_nAttempt, 0u);
        EXPECT_EQ(m_job.m_bCancelled, 1);
        EXPECT_EQ(m_job.m_bRunning, 0);
    }
}
