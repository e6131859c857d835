/*
 * Checks that byte counts are written in decimal with commas between groups of three digits, from
 * zero to both ends of the 64-bit range.
 */
#include "text/ByteCount.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

TEST(FormatByteCount, GroupsDigitsInThrees)
{
    // INT64_MIN has no positive counterpart in 64 bits, so its digits can't come from simply
    // negating it.
    const struct
    {
        std::int64_t count;
        const char *shown;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {999999, "999,999"},
        {1000000, "1,000,000"},
        {1234567, "1,234,567"},
        {INT_MAX, "2,147,483,647"},
        {-1000, "-1,000"},
        {-999, "-999"},
        {INT_MIN, "-2,147,483,648"},
        {INT64_C(2147483648), "2,147,483,648"},
        {INT64_C(5) << 30, "5,368,709,120"},
        {INT64_MAX, "9,223,372,036,854,775,807"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto &[count, shown] : cases)
        EXPECT_EQ(FormatByteCount(count), shown) << count;
}
