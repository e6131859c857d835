#include "text/PercentEscapes.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PercentEscapes, EachEscapeIsTheByteItNames)
{
    const struct
    {
        const char *text;
        std::string decoded;
    } cases[] = {
        {"file%20with%20spaces%20%C3%BC.bin", "file with spaces \xC3\xBC.bin"},
        {"%c3%bc", "\xC3\xBC"},
        {"%0D%0A%00", std::string("\r\n\0", 3)},
        {"%2F%2e%2E", "/.."},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%4g", "%zz%4g"},
        {"%%41", "%A"},
        {"%2541", "%41"},
        {"", ""},
    };
    for (const auto &[text, decoded] : cases)
        EXPECT_EQ(DecodePercentEscapes(text), decoded) << text;
}

TEST(Utf8, WellFormedTextOnly)
{
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"));
    for (const char *bad : {"\xE9", "\xC3", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
             "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "a\xE2\x80"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(Utf8, DirectionalCharactersAreThoseThatTurnTextAround)
{
    for (const std::uint32_t codePoint : {0x200Bu, 0x200Fu, 0x202Au, 0x202Eu, 0x2066u, 0x2069u})
        EXPECT_TRUE(IsDirectionalCharacter(codePoint)) << codePoint;
    for (const std::uint32_t codePoint : {0x200Au, 0x2010u, 0x2029u, 0x202Fu, 0x2065u, 0x206Au})
        EXPECT_FALSE(IsDirectionalCharacter(codePoint)) << codePoint;
    EXPECT_TRUE(HasDirectionalCharacter("a\xE2\x80\xAE"
                                        "b"));
    EXPECT_TRUE(HasDirectionalCharacter("\xE9\xE2\x81\xA9"));
    EXPECT_FALSE(HasDirectionalCharacter("a\xE2\x80\x90"
                                         "b"));
    EXPECT_FALSE(HasDirectionalCharacter("\xE2\x80"));
}

} // namespace
