#include "ByteCount.h"

#include <gtest/gtest.h>

#include <climits>

TEST(FormatByteCount, GroupsDigitsInThrees)
{
    const struct
    {
        std::int32_t count;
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
    };
    for (const auto &[count, shown] : cases)
        EXPECT_EQ(FormatByteCount(count), shown) << count;
}
