#include "text/LeadingNumber.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr NumberRule kPlain {};
constexpr NumberRule kBlanksAndSign {.blanks = true, .sign = true};
constexpr NumberRule kPortHeld {.most = 65536, .past = NumberRule::Past::Hold};
constexpr NumberRule kPortWhole {.most = 65535, .whole = true};
constexpr NumberRule kSignedHeld {
    .blanks = true, .sign = true, .most = 2147483648U, .past = NumberRule::Past::Hold};

struct Case
{
    const char *name;
    const char *text;
    NumberRule rule;
    bool found;
    bool tooLarge;
    bool negative;
    std::uint64_t magnitude;
    std::size_t end;
};

} // namespace

TEST(ReadLeadingNumber, ReadsTheNumberItsRuleAllows)
{
    const Case cases[] = {
        {"digits", "8080", kPlain, true, false, false, 8080, 4},
        {"stops at the first other character", "21/x", kPlain, true, false, false, 21, 2},
        {"leading zeros", "007", kPlain, true, false, false, 7, 3},
        {"no digit", "x1", kPlain, false, false, false, 0, 0},
        {"empty", "", kPlain, false, false, false, 0, 0},
        {"a blank without the rule", " 5", kPlain, false, false, false, 0, 0},
        {"a sign without the rule", "+5", kPlain, false, false, false, 0, 0},
        {"blanks of every kind", " \t\n\v\f\r42", kBlanksAndSign, true, false, false, 42, 8},
        {"minus", "-17", kBlanksAndSign, true, false, true, 17, 3},
        {"plus after blanks", "  +3", kBlanksAndSign, true, false, false, 3, 4},
        {"a sign alone", "-", kBlanksAndSign, false, false, false, 0, 1},
        {"a blank after the sign", "- 3", kBlanksAndSign, false, false, false, 0, 1},
        {"two signs", "+-3", kBlanksAndSign, false, false, false, 0, 1},
        {"the largest 64-bit count", "18446744073709551615", kPlain, true, false, false,
            18446744073709551615U, 20},
        {"one past 64 bits", "18446744073709551616", kPlain, false, true, false, 0, 20},
        {"far past 64 bits, to its last digit", "999999999999999999999x", kPlain, false, true,
            false, 0, 21},
        {"held at the most", "99999", kPortHeld, true, false, false, 65536, 5},
        {"exactly the most", "65536", kPortHeld, true, false, false, 65536, 5},
        {"held, and where it ends", "700000/", kPortHeld, true, false, false, 65536, 6},
        {"whole", "65535", kPortWhole, true, false, false, 65535, 5},
        {"whole, one past the most", "65536", kPortWhole, false, true, false, 0, 5},
        {"whole, with more after it", "80x", kPortWhole, false, false, false, 0, 2},
        {"a negative magnitude held", "-99999999999", kSignedHeld, true, false, true, 2147483648,
            12},
        {"a positive one held", "99999999999", kSignedHeld, true, false, false, 2147483648, 11},
        {"a most of nought", "0", {.most = 0}, true, false, false, 0, 1},
        {"past a most of nought", "1", {.most = 0}, false, true, false, 0, 1},
    };
    for (const Case &c : cases) {
        const LeadingNumber number = ReadLeadingNumber(c.text, c.rule);
        EXPECT_EQ(number.found, c.found) << c.name;
        EXPECT_EQ(number.tooLarge, c.tooLarge) << c.name;
        EXPECT_EQ(number.negative, c.negative) << c.name;
        EXPECT_EQ(number.magnitude, c.magnitude) << c.name;
        EXPECT_EQ(number.end, c.end) << c.name;
    }
}
