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
        {"a right-to-left override", "\u202eNot Found", "\\u202eNot Found"},
        {"every turn of direction", "\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069",
            "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"},
        {"invisible characters", "a\u200bb\u200cc\u200dd\u200ee\u200ff\ufeffg",
            "a\\u200bb\\u200cc\\u200dd\\u200ee\\u200ff\\ufeffg"},
        {"their neighbours stay", "\u200a\u2010\u2029\u2065\u206a",
            "\u200a\u2010\\u2029\u2065\u206a"},
    };
    for (const auto &[name, text, shown] : cases)
        EXPECT_EQ(EscapeControlCharacters(text), shown) << name;
}

TEST(ReasonPhraseText, ALongPhraseIsCutAtItsTwoHundredthCharacter)
{
    const std::string twoHundred = std::string(199, 'a') + "\u00fc";
    const struct
    {
        const char *name;
        std::string reason;
        std::string shown;
    } cases[] = {
        {"a short phrase", "Not Found", "Not Found"},
        {"exactly 200 characters", twoHundred, twoHundred},
        {"201 characters", twoHundred + "b", twoHundred + "…"},
        {"32,000 bytes", std::string(32000, 'x'), std::string(200, 'x') + "…"},
        {"counted before escaping", std::string(199, '\x1b') + "\u202eabc",
            [] {
                std::string shown;
                for (int i = 0; i < 199; ++i)
                    shown += "\\x1b";
                return shown + "\\u202e…";
            }()},
        {"a byte that is no UTF-8 counts as one", std::string(199, 'a') + "\xff\xfe",
            std::string(199, 'a') + "\\xff…"},
    };
    for (const auto &[name, reason, shown] : cases)
        EXPECT_EQ(ReasonPhraseText(reason), shown) << name;
}

} // namespace
