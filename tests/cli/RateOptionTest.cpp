// The rate --limit-rate takes, the stop --until gives, and the exit status a run ends with.

#include "app/cli/RateOption.h"
#include "app/cli/ExitStatus.h"
#include "app/cli/UntilOption.h"
#include "schedule/JobFormValues.h"
#include "schedule/SystemZone.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Parse accepts digits with at most one k or M after them, in either case, and refuses the whole
// text for anything else, so "5kb" is not read as 5k. The suffixes multiply by 1024 or by 1024 *
// 1024. The result has an upper limit too: 1048576M is 2^20 * 2^20 = 2^40 and passes, while one
// mega more is refused, as is a number too long for 64 bits.
TEST(RateOptionTest, ARateIsBytesAloneOrKiloOrMega)
{
    const struct
    {
        const char *text;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"500k", 500 * 1024},
        {"500K", 500 * 1024},
        {"2M", 2 * 1024 * 1024},
        {"2m", 2 * 1024 * 1024},
        {"100000", 100000},
        {"0", 0},
        {"0k", 0},
        {"007", 7},
        {"1048576M", std::uint64_t {1} << 40},
        {"1048577M", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"k", std::nullopt},
        {"M", std::nullopt},
        {"1.5M", std::nullopt},
        {"-5k", std::nullopt},
        {"+5k", std::nullopt},
        {" 5k", std::nullopt},
        {"5 k", std::nullopt},
        {"5kb", std::nullopt},
        {"5G", std::nullopt},
        {"5kk", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RateOption::Parse(text), expected);
    }
}

// Without AM or PM, 12 is read as midnight, so 12:00 gives 0:00; with PM, 12:15 stays 12:15 and
// 7:30 becomes 19:30. Hour 24, minute 60 and 13 PM are refused rather than wrapped round.
TEST(UntilOptionTest, TheTimeIsReadAsTheStartTimeIs)
{
    const std::optional<ClockTime> none;
    const struct
    {
        const char *hour;
        const char *minute;
        int amPm;
        std::optional<ClockTime> expected;
    } cases[] = {
        {"07", "00", kAmPmNone, ClockTime {7, 0}},
        {"7", "30", kAmPmPm, ClockTime {19, 30}},
        {"12", "00", kAmPmNone, ClockTime {0, 0}},
        {"12", "15", kAmPmPm, ClockTime {12, 15}},
        {"23", "59", kAmPmNone, ClockTime {23, 59}},
        {"24", "00", kAmPmNone, none},
        {"13", "00", kAmPmPm, none},
        {"10", "60", kAmPmNone, none},
    };
    for (const auto &[hour, minute, amPm, expected] : cases) {
        SCOPED_TRACE(std::string(hour) + ":" + minute);
        const std::optional<ClockTime> read = UntilOption::Read(hour, minute, amPm);
        // An assertion, because a time read where none is expected would have the lines below
        // dereference an empty optional.
        ASSERT_EQ(read.has_value(), expected.has_value());
        if (read) {
            EXPECT_EQ(read->hour, expected->hour);
            EXPECT_EQ(read->minute, expected->minute);
        }
    }
}

TEST(UntilOptionTest, TheStopIsTheFirstAfterTheFirstDownloadsStart)
{
    // The expected moments are worked out in UTC, so the zone has to be set, and taken up by
    // tzset, before SystemZone is made and asked.
    setenv("TZ", "UTC", 1);
    tzset();
    const SystemZone zone;
    // Monday 4 January 2027 in UTC, at a time of day.
    const auto at = [](int day, int hour, int minute, int second = 0) {
        // Day 0 is that Monday: at(1, 6, 30) is 1'799'020'800 + 86400 + 23400 = 1'799'130'600.
        return std::int64_t {1'799'020'800} + std::int64_t {day} * 86400
            + std::int64_t {hour} * 3600 + std::int64_t {minute} * 60 + second;
    };
    // An empty start time stands for a job that begins at once, so its stop is looked for from the
    // moment the run started.
    const std::optional<ClockTime> now;
    // With a start time, the stop is looked for after that start, not after the present moment: at
    // 03:00, a start at 05:00 puts a stop of 04:00 on the next day. The minute under way counts
    // differently for the two: at 01:00:40 a start of 01:00 is still today's, but at 07:00:30 a
    // stop of 07:00 is tomorrow's.
    const struct
    {
        const char *name;
        std::int64_t started;
        std::optional<ClockTime> at;
        ClockTime until;
        std::int64_t expected;
    } cases[] = {
        {"later today", at(0, 6, 59, 50), now, {7, 0}, at(0, 7, 0)},
        {"past midnight", at(0, 23, 0), now, {6, 30}, at(1, 6, 30)},
        {"the minute under way: tomorrow", at(0, 7, 0, 30), now, {7, 0}, at(1, 7, 0)},
        {"after a start later today", at(0, 3, 0), ClockTime {5, 0}, {4, 0}, at(1, 4, 0)},
        {"after a start tomorrow", at(0, 8, 0), ClockTime {1, 0}, {7, 0}, at(1, 7, 0)},
        {"after a start this minute", at(0, 1, 0, 40), ClockTime {1, 0}, {7, 0}, at(0, 7, 0)},
    };
    for (const auto &[name, started, start, until, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(UntilOption::StopMoment(zone, started, start, until), expected);
    }
}

TEST(ExitStatusTest, TheFirstThatHoldsOfNothingStartedCancelledStoppedFailed)
{
    // The flags of a run stand in the order of the test's name: started, cancelled, stopped,
    // failed. Each row leaves the lesser flags set where it can, so that it proves which one wins
    // and not merely which status a lone flag gives. 130 is the shell's 128 plus SIGINT's 2.
    const struct
    {
        const char *name;
        ExitStatus::Run run;
        int expected;
    } cases[] = {
        {"nothing started", {false, true, true, true}, 2},
        {"cancelled, with a stop and a failure", {true, true, true, true}, 130},
        {"stopped by --until, with a failure", {true, false, true, true}, 3},
        {"one failed", {true, false, false, true}, 1},
        {"all done", {true, false, false, false}, 0},
    };
    for (const auto &[name, run, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExitStatus::Of(run), expected);
    }
}

} // namespace
