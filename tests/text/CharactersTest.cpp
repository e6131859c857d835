#include "text/Characters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

TEST(Characters, ClassifyBytesAsAsciiWhateverTheLocale)
{
    // A locale of the user's must not change what counts as a digit, a blank or a letter.
    std::setlocale(LC_ALL, "");
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        SCOPED_TRACE(byte);
        EXPECT_EQ(IsDigit(c), byte >= '0' && byte <= '9');
        EXPECT_EQ(IsBlank(c), byte == ' ' || (byte >= '\t' && byte <= '\r'));
        EXPECT_EQ(IsControlCharacter(c), byte < 0x20 || byte == 0x7F);
        EXPECT_EQ(LowerAscii(c), byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : c);
    }
    std::setlocale(LC_ALL, "C");
}

TEST(Characters, CountsTheCharactersOfUtf8Text)
{
    EXPECT_EQ(CountCharacters(""), 0U);
    EXPECT_EQ(CountCharacters("abc"), 3U);
    EXPECT_EQ(CountCharacters("h\xC3\xA9t\xE2\x82\xAC"), 4U) << "é and € are one each";
    EXPECT_EQ(CountCharacters("\xF0\x9F\x98\x80"), 1U);
}

TEST(Characters, ComparesWithoutTheCaseOfAsciiLetters)
{
    EXPECT_TRUE(EqualsIgnoringCase("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(EqualsIgnoringCase("Content-Length", "Content-Lengths"));
    EXPECT_FALSE(EqualsIgnoringCase("\xC3\x89", "\xC3\xA9")) << "only ASCII letters";
    EXPECT_TRUE(StartsWithIgnoringCase("HTTPS://alpha", "https"));
    EXPECT_FALSE(StartsWithIgnoringCase("htt", "http"));
    EXPECT_EQ(LowerAscii("HTTP://Alpha/Path"), "http://alpha/path");
    EXPECT_TRUE(HasControlCharacter("a\tb"));
    EXPECT_TRUE(HasControlCharacter(std::string("a\0b", 3)));
    EXPECT_FALSE(HasControlCharacter("a b\xC2\x9B"));
}

} // namespace
