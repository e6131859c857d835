#include "schedule/FormConversion.h"

#include "schedule/JobFormValues.h"
#include "schedule/SchedulingTexts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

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

TEST(ReadJobForm, TurnsTheBoxesIntoARequestOrTheFormsMessage)
{
    const struct
    {
        const char *name;
        bool now;
        const char *hour;
        const char *minute;
        int amPm;
        const char *retries;
        std::optional<JobStartTime> time; // none: refused
        std::uint32_t retriesRead;
        const char *refusal;
    } cases[] = {
        {"pm hour", false, "7", "05", kAmPmPm, "2", JobStartTime {19, 5}, 2, ""},
        {"twelve am is midnight", false, "12", "0", kAmPmAm, "3", JobStartTime {0, 0}, 3, ""},
        {"negative retries are none", false, "1", "1", kAmPmNone, "-4", JobStartTime {1, 1}, 0, ""},
        {"now takes the boxes unchecked", true, "25", "", kAmPmAm, "1", JobStartTime {25, 0}, 1,
            ""},
        {"two empty boxes", false, "", "", kAmPmAm, "3", std::nullopt, 0,
            SchedulingTexts::kNoStartTime},
        {"no clock shows it", false, "13", "00", kAmPmPm, "3", std::nullopt, 0,
            SchedulingTexts::kNoSuchStartTime},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        JobFormValues form;
        form.m_strAddressText = "http://alpha/a.zip";
        form.m_bNow = c.now;
        form.m_strHourText = c.hour;
        form.m_strMinuteText = c.minute;
        form.m_nAmPm = c.amPm;
        form.m_strRetriesText = c.retries;
        form.m_strChecksumText = "sha256:00";
        form.m_bFindChecksum = true;
        form.m_whenDone = WhenDone::Suspend;
        const JobFormReading reading = ReadJobForm(form);
        if (!c.time) {
            EXPECT_FALSE(reading.request);
            EXPECT_EQ(reading.refusal, c.refusal);
            continue;
        }
        ASSERT_TRUE(reading.request);
        const JobRequest &request = *reading.request;
        EXPECT_EQ(request.address, "http://alpha/a.zip");
        EXPECT_EQ(request.startNow, c.now);
        EXPECT_EQ(request.time, c.time);
        EXPECT_EQ(request.retries, c.retriesRead);
        EXPECT_EQ(request.checksum, "sha256:00");
        EXPECT_TRUE(request.findChecksum);
        EXPECT_EQ(request.whenDone, WhenDone::Suspend);
        EXPECT_FALSE(request.resume);
    }
}

TEST(FormTextOf, ShowsARequestsTimeOnTheTwelveHourClock)
{
    const struct
    {
        std::optional<JobStartTime> time;
        const char *hour;
        const char *minute;
        int amPm;
    } cases[] = {
        {JobStartTime {0, 5}, "12", "05", kAmPmAm},
        {JobStartTime {12, 0}, "12", "00", kAmPmPm},
        {JobStartTime {23, 59}, "11", "59", kAmPmPm},
        {std::nullopt, "", "", kAmPmAm},
    };
    for (const auto &c : cases) {
        JobRequest request;
        request.address = "ftp://beta/b.iso";
        request.time = c.time;
        request.retries = 7;
        const JobFormValues text = FormTextOf(request);
        EXPECT_EQ(text.m_strHourText, c.hour);
        EXPECT_EQ(text.m_strMinuteText, c.minute);
        EXPECT_EQ(text.m_nAmPm, c.amPm);
        EXPECT_EQ(text.m_strRetriesText, "7");
        EXPECT_EQ(text.m_strAddressText, "ftp://beta/b.iso");
        EXPECT_TRUE(text.m_bNow);
    }
}
