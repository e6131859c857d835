/*
 * Checks how the command line's arguments become a filled-in job form, a list of addresses and a
 * few flags. Read builds an argument vector as main would receive it and passes it to the parser.
 * The tests then look at the fields, at the message for a bad command line, and at the options
 * that end the reading early.
 */
#include "app/cli/TerminalOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TerminalOptions Read(std::vector<std::string> arguments)
{
    // The parser is given the program's name first, as in main.
    arguments.insert(arguments.begin(), "dawnfetch-cli");
    // These point into the strings themselves, so they are collected after the insertion, which
    // may move the strings, and are good only while arguments lives.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    return ReadTerminalOptions(static_cast<int>(argv.size()), argv.data());
}

} // namespace

TEST(TerminalOptions, TheFirstAddressIsTheFormsJob)
{
    const TerminalOptions options = Read({"--at", "07:30", "PM", "--retries", "5", "--then",
        "poweroff", "--save-failed", "http://a/1", "ftp://b/2"});
    ASSERT_EQ(options.error, "");
    EXPECT_EQ(options.addresses, (std::vector<std::string> {"http://a/1", "ftp://b/2"}));
    EXPECT_EQ(options.form.m_strAddressText, "http://a/1");
    EXPECT_FALSE(options.form.m_bNow);
    EXPECT_EQ(options.form.m_strHourText, "07");
    EXPECT_EQ(options.form.m_strMinuteText, "30");
    EXPECT_EQ(options.form.m_nAmPm, kAmPmPm);
    EXPECT_EQ(options.form.m_strRetriesText, "5");
    EXPECT_EQ(options.form.m_whenDone, WhenDone::PowerOff);
    EXPECT_TRUE(options.saveFailed);

    // Without options the form keeps its defaults: start now, three retries, nothing afterwards.
    const TerminalOptions now = Read({"http://a/1"});
    EXPECT_TRUE(now.form.m_bNow);
    EXPECT_EQ(now.form.m_strRetriesText, "3");
    EXPECT_EQ(now.form.m_whenDone, WhenDone::Nothing);
    // The word after the time counts as AM or PM only if it is one; "x" leaves the time without
    // either.
    EXPECT_EQ(Read({"--at", "7:05", "x"}).form.m_nAmPm, kAmPmNone);
}

TEST(TerminalOptions, ABadCommandLineSaysWhatIsWrong)
{
    struct Row
    {
        std::vector<std::string> arguments;
        const char *error;
    };
    // A value missing at the end and a value out of range are told apart for --retries, while --at
    // has one message for both. "-1" is taken as the value of --retries and refused, not reported
    // as an unknown option.
    const Row rows[] = {
        {{}, "no address given"},
        {{"--at", "7", "http://a/b"}, "--at needs a time of day such as 07:30"},
        {{"--at"}, "--at needs a time of day such as 07:30"},
        {{"--retries"}, "--retries needs a number"},
        {{"--retries", "10000", "http://a/b"}, "--retries needs a whole number from 0 to 9999"},
        {{"--retries", "-1", "http://a/b"}, "--retries needs a whole number from 0 to 9999"},
        {{"--then", "hibernate", "http://a/b"}, "--then needs suspend or poweroff"},
        {{"--input"}, "--input needs a file"},
        {{"--bogus", "http://a/b"}, "unknown option --bogus"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.error);
        const TerminalOptions options = Read(row.arguments);
        EXPECT_EQ(options.error, row.error);
        EXPECT_TRUE(options.usageError);
    }
}

TEST(TerminalOptions, HelpAndVersionEndTheReading)
{
    // The unknown option behind it is not reached, and no address is asked for.
    EXPECT_TRUE(Read({"--help", "--bogus"}).help);
    EXPECT_TRUE(Read({"-h"}).help);
    const TerminalOptions version = Read({"--version", "--bogus"});
    EXPECT_TRUE(version.version);
    EXPECT_EQ(version.error, "");
    EXPECT_NE(std::string(kTerminalUsage).find("--then suspend|poweroff"), std::string::npos);
}
