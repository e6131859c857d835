#include "text/NetworkText.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapeControlCharacters, LeavesNothingThatCanMoveTheCursorOrBreakTheLine)
{
    const struct
    {
        const char *name;
        std::string text;
        const char *shown;
    } cases[] = {
        {"plain text", "Not Found", "Not Found"},
        {"escape sequences", "\x1b[2K\x1b[1ASuccessful download",
            "\\x1b[2K\\x1b[1ASuccessful download"},
        {"line breaks and a tab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
        {"a zero byte and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"a backslash", "C:\\x1b", "C:\\\\x1b"},
        {"UTF-8 stays", "Nicht gefunden \u00fc \u20ac \U0001F600",
            "Nicht gefunden \u00fc \u20ac \U0001F600"},
        {"a C1 control", "\u009b2J", "\\u009b2J"},
        {"line and paragraph separators", "a\u2028b\u2029c", "a\\u2028b\\u2029c"},
        {"bytes that are no UTF-8", "\x9b\xff\xc3(\xe2\x82", "\\x9b\\xff\\xc3(\\xe2\\x82"},
        {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const auto &[name, text, shown] : cases)
        EXPECT_EQ(EscapeControlCharacters(text), shown) << name;
}

} // namespace
