#include "remoteaccess/pppd/PppdOptionWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const std::vector<PppdOptionWord> &words)
{
    std::vector<std::string> texts;
    for (const PppdOptionWord &word : words)
        texts.push_back(word.text);
    return texts;
}

TEST(PppdOptionWords, SplitsAsPppdReadsOptionFiles)
{
    const struct
    {
        const char *what;
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"white space separates", "user  ann\tnoauth\n", {"user", "ann", "noauth"}},
        {"double quotes keep blanks", "user \"ann smith\"", {"user", "ann smith"}},
        {"single quotes keep blanks", "user 'ann smith'", {"user", "ann smith"}},
        {"quotes join parts", "ab\"c d\"e", {"abc de"}},
        {"a comment runs to the line end", "noauth # user x\nuser y", {"noauth", "user", "y"}},
        {"a hash inside quotes is text", "\"#1\"", {"#1"}},
        {"backslash quotes the next character", "a\\ b \\\"c", {"a b", "\"c"}},
        {"backslash-newline is dropped", "ab\\\ncd", {"abcd"}},
        {"C-like escapes", "\\t\\s\\n", {"\t \n"}},
        {"octal and hex escapes", "\\101\\x42\\0103", {"AB\b3"}},
        {"an empty quoted word", "password \"\"\n", {"password", ""}},
    };
    for (const auto &[what, text, words] : cases)
        EXPECT_EQ(Texts(SplitPppdOptionWords(text)), words) << what;
}

TEST(PppdOptionWords, MarksTheFirstWordOfEveryLine)
{
    const std::vector<PppdOptionWord> words =
        SplitPppdOptionWords("ann * secret\n# a comment\n\n  bob isp \"two\\\nlines\" 10.0.0.1\n");
    ASSERT_EQ(words.size(), 7u);
    const bool starts[] = {true, false, false, true, false, false, false};
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(words[i].startsLine, starts[i]) << words[i].text;
    EXPECT_EQ(words[5].text, "twolines");
}

TEST(PppdOptionWords, AQuotedWordReadsBackAsExactlyThatWord)
{
    const std::string values[] = {"", "plain", "two words", "\"quoted\"", "it's", "back\\slash",
        "#not a comment", "tab\there", "new\nline", "\\101", "Grüße", std::string("\x01\x7f\xff")};
    for (const std::string &value : values) {
        const std::vector<PppdOptionWord> words =
            SplitPppdOptionWords("password " + QuotePppdOptionWord(value) + "\n");
        ASSERT_EQ(words.size(), 2u) << value;
        EXPECT_EQ(words[1].text, value);
    }
}

} // namespace
