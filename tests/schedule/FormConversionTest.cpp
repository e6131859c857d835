/*
 * Checks how the texts typed in the form become numbers and which numbers count as a time of day.
 * The reading is lenient, so "3x" gives 3 and "abc" gives 0, and numbers too large for 32 bits
 * stop at the nearest limit.
 */
#include "schedule/FormConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(IntegerValueOfText, ReadsBlanksSignAndDigitsUpToTheFirstOtherCharacter)
{
    constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    const struct
    {
        const char *text;
        std::int32_t value;
    } cases[] = {
        {"", 0},
        {"7", 7},
        {"07", 7},
        {"  12", 12},
        {"\t 5", 5},
        {"+4", 4},
        {"-3", -3},
        {"3x", 3},
        {"1 2", 1},
        {"x3", 0},
        {"abc", 0},
        {"-", 0},
        {"- 3", 0},
        {"+-3", 0},
        {"3 ", 3},
        {"2147483647", kHighest},
        {"-2147483648", kLowest},
        {"99999999999999999999", kHighest},
        {"-99999999999999999999", kLowest},
    };
    // The quotes in the message make blanks and an empty text visible when a row fails.
    for (const auto &[text, value] : cases)
        EXPECT_EQ(IntegerValueOfText(text), value) << '"' << text << '"';
}

TEST(StartHourOnClock, StaysInsideTheIntegerRangeForTheLargestPmHour)
{
    constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
    // Adding 12 to 2147483647 would overflow a signed 32-bit integer, so the hour must come back
    // unchanged.
    EXPECT_EQ(StartHourOnClock(kHighest, 1), kHighest);
}

// Hours run from 0 to 23 and minutes from 0 to 59, so 24:00 is refused.
TEST(IsClockTime, TakesTheHoursAndMinutesAClockShows)
{
    const struct
    {
        std::int32_t hour;
        std::int32_t minute;
        bool shown;
    } cases[] = {
        {0, 0, true},
        {23, 59, true},
        {12, 30, true},
        {24, 0, false},
        {25, 0, false},
        {-1, 0, false},
        {0, 60, false},
        {0, 75, false},
        {0, -1, false},
        {std::numeric_limits<std::int32_t>::max(), 0, false},
    };
    for (const auto &[hour, minute, shown] : cases)
        EXPECT_EQ(IsClockTime(hour, minute), shown) << hour << ':' << minute;
}
