// The words the message pane uses for sizes and times.

#include "schedule/JobStatusText.h"

#include <gtest/gtest.h>

TEST(JobStatusText, SizesAreInUnitsOfAThousandWithTwoOrThreeFigures)
{
    const struct
    {
        double bytes;
        const char *text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {1234, "1.2 kB"},
        {9949, "9.9 kB"},
        {9950, "10 kB"},
        {999'499, "999 kB"},
        {999'500, "1.0 MB"},
        {45'000'000, "45 MB"},
        {120'000'000, "120 MB"},
        {1'200'000, "1.2 MB"},
        {4.7e9, "4.7 GB"},
        {3e15, "3.0 PB"},
        {5e18, "5000 PB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(JobStatusText::Size(bytes), text) << bytes;
}

TEST(JobStatusText, TimesLeftAreRoundedToWhatMatters)
{
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {
        {0.2, "1 second"},
        {1, "1 second"},
        {40.1, "41 seconds"},
        {59, "59 seconds"},
        {60, "1 minute"},
        {89, "1 minute"},
        {90, "2 minutes"},
        {3569, "59 minutes"},
        {3570, "1 hour"},
        {5399, "1 hour"},
        {5400, "2 hours"},
        {86'400, "24 hours"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(JobStatusText::Duration(seconds), text) << seconds;
}
