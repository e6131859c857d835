/*
 * Checks how the command line's host stands in for a window: it answers a question from the
 * options and the way the last job ended, prints messages and countdowns, and stores addresses.
 * Each test builds a host over settings kept in memory and a progress line without a terminal.
 * Where text matters, standard output and standard error are captured, since questions belong on
 * the first and messages on the second. A job's end has to be reported before the question about
 * saving its address is asked, because the answer depends on it.
 */
#include "app/cli/TerminalHost.h"
#include "addressbook/CSavedURLStore.h"
#include "addressbook/ListKind.h"
#include "app/cli/ProgressLine.h"
#include "tests/support/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Standard output and standard error as the host writes them, while it lives.
class CapturedStreams
{
public:
    CapturedStreams()
        : m_out(std::cout.rdbuf(m_outText.rdbuf()))
        , m_err(std::cerr.rdbuf(m_errText.rdbuf()))
    { }
    // The streams get their own buffers back before the string streams are destroyed; otherwise
    // std::cout and std::cerr would go on writing into freed memory.
    ~CapturedStreams()
    {
        std::cout.rdbuf(m_out);
        std::cerr.rdbuf(m_err);
    }
    // A copy would put the old buffers back when it died, ending the capture while the first
    // object still lived.
    CapturedStreams(const CapturedStreams &) = delete;
    CapturedStreams &operator=(const CapturedStreams &) = delete;

    std::string Out() const { return m_outText.str(); }
    std::string Err() const { return m_errText.str(); }

private:
    // The texts are declared before the saved pointers because members are initialized in this
    // order, and the constructor hands the texts' buffers over while it fills the pointers.
    std::ostringstream m_outText;
    std::ostringstream m_errText;
    std::streambuf *m_out;
    std::streambuf *m_err;
};

constexpr const char *kQuestion = "Save the address in Failed Downloads?";

// No terminal: only the lines themselves are written.
class TerminalHostTest : public testing::Test
{
protected:
    ProgressLine m_progress {nullptr, [] { return 0; }};
};

} // namespace

TEST_F(TerminalHostTest, ASaveQuestionIsAnsweredByTheCommandLineAndShown)
{
    struct Row
    {
        const char *name;
        bool saveFailed;
        JobOutcome ended;
        const char *answer;
    };
    // Yes takes both a failed job and the option to save failures; a cancelled job is not a
    // failure here, neither for the answer nor for Failed().
    const Row rows[] = {
        {"a failure, and asked to save it", true, JobOutcome::Failed, "Yes"},
        {"a failure, not asked to save it", false, JobOutcome::Failed, "No"},
        {"a cancel, asked to save failures", true, JobOutcome::Cancelled, "No"},
        {"a success, asked to save failures", true, JobOutcome::Succeeded, "No"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MemorySettingsStore settings;
        TerminalHost host(settings, row.saveFailed, m_progress);
        // Made anew for each row, so the text compared below holds this row's output alone.
        const CapturedStreams streams;
        host.JobEnded(row.ended, "the job's last line");
        EXPECT_EQ(host.AskYesNo(kQuestion), std::string(row.answer) == "Yes");
        // The comparison is exact, so it also shows that the job's last line, handed to JobEnded
        // above, does not turn up on standard output.
        EXPECT_EQ(streams.Out(), std::string(kQuestion) + ' ' + row.answer + '\n');
        EXPECT_EQ(host.Failed(), row.ended == JobOutcome::Failed);
    }
}

TEST_F(TerminalHostTest, MessagesGoToStandardError)
{
    MemorySettingsStore settings;
    TerminalHost host(settings, false, m_progress);
    const CapturedStreams streams;
    host.ShowMessage("Please enter a download address.");
    EXPECT_EQ(streams.Err(), "Please enter a download address.\n");
    EXPECT_EQ(streams.Out(), "");
}

TEST_F(TerminalHostTest, TheCountdownSaysEveryTenSecondsAndEachOfTheLastFive)
{
    MemorySettingsStore settings;
    TerminalHost host(settings, false, m_progress);
    const CapturedStreams streams;
    std::string expected;
    // The host is called for each second and itself picks what to print: 60, 50, 40, 30, 20, 10,
    // then 5 to 1, eleven lines in all.
    for (int left = 60; left >= 1; --left) {
        const std::string text = "Suspending in " + std::to_string(left) + " seconds";
        host.ShowCountdown(WhenDone::Suspend, left, text);
        if (left % 10 == 0 || left <= 5)
            expected += text + " (Ctrl-C cancels)\n";
    }
    EXPECT_EQ(streams.Err(), expected);
    EXPECT_EQ(streams.Out(), "");
}

TEST_F(TerminalHostTest, AnAddressIsSavedOrTheUserIsToldItWasNot)
{
    MemorySettingsStore settings;
    TerminalHost host(settings, true, m_progress);
    {
        // The inner block ends this capture before the next one begins, so the refused save below
        // is compared with its own text only.
        const CapturedStreams streams;
        host.AppendURL(kListFailed, "http://alpha/a.zip");
        EXPECT_EQ(streams.Err(), "");
    }
    EXPECT_EQ(settings.ReadString("SavedURLs", "FailedURL0"), "http://alpha/a.zip");

    // From here the store takes no more writes, so the address cannot be kept and the host has to
    // say so.
    settings.RefuseWritesAfter(0);
    const CapturedStreams streams;
    host.AppendURL(kListFailed, "http://beta/b.zip");
    EXPECT_EQ(streams.Err(), std::string(kAddressNotSaved) + '\n');
}

TEST_F(TerminalHostTest, TheTimerAndTheEndAreTheLoopsToLookAt)
{
    MemorySettingsStore settings;
    TerminalHost host(settings, false, m_progress);
    EXPECT_FALSE(host.TimerRunning());
    EXPECT_TRUE(host.StartTimer());
    EXPECT_TRUE(host.TimerRunning());
    host.StopTimer();
    EXPECT_FALSE(host.TimerRunning());
    EXPECT_FALSE(host.ExitRequested());
    // The request is only recorded: the test runs on and reads the code back, leaving the actual
    // exit to the caller.
    host.RequestExit(3);
    EXPECT_TRUE(host.ExitRequested());
    EXPECT_EQ(host.RequestedExitCode(), 3);
}
