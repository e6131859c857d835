#include "app/cli/ProgressLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const Clock::time_point kStart = Clock::time_point() + 1h;

TEST(ProgressLine, IsRewrittenInPlaceAtMostFourTimesASecond)
{
    std::ostringstream terminal;
    ProgressLine line(&terminal, [] { return 80; });
    line.Show("Downloading a.zip: 10% of 2.0 MB", kStart);
    line.Show("Downloading a.zip: 10% of 2.0 MB", kStart + 100ms); // unchanged: nothing
    line.Show("Downloading a.zip: 11% of 2.0 MB", kStart + 200ms); // too soon after the first
    line.Show("Downloading a.zip: 12% of 2.0 MB, 1.0 MB/s", kStart + 600ms);
    line.Show("Downloading a.zip: 13% of 2.0 MB", kStart + 1s);
    // Spaces go over the end of the longer line before (", 1.0 MB/s").
    EXPECT_EQ(terminal.str(),
        "\rDownloading a.zip: 10% of 2.0 MB\rDownloading a.zip: 12% of 2.0 MB, 1.0 MB/s"
        "\rDownloading a.zip: 13% of 2.0 MB"
            + std::string(10, ' '));
}

TEST(ProgressLine, IsClearedBeforeEveryLineAndShowsAgainAfterIt)
{
    std::ostringstream terminal;
    std::ostringstream output;
    ProgressLine line(&terminal, [] { return 80; });
    line.Show("Downloading a.zip: 1 byte", kStart);
    line.WriteLine(output, "a report line");
    EXPECT_EQ(terminal.str(), "\rDownloading a.zip: 1 byte\r                         \r");
    EXPECT_EQ(output.str(), "a report line\n");
    line.Show("Downloading a.zip: 2 bytes", kStart + 1s);
    line.Show("", kStart + 2s);
    EXPECT_EQ(terminal.str(),
        "\rDownloading a.zip: 1 byte\r                         \r"
        "\rDownloading a.zip: 2 bytes\r                          \r");
    // A line already cleared is not cleared again.
    const std::string before = terminal.str();
    line.Clear();
    line.WriteLine(output, "another");
    EXPECT_EQ(terminal.str(), before);
}

TEST(ProgressLine, IsCutToTheTerminalsWidthByCharacters)
{
    std::ostringstream terminal;
    int columns = 12;
    ProgressLine line(&terminal, [&columns] { return columns; });
    // Eleven characters fit, the last column kept free; "é" is two bytes and one character.
    line.Show("Downloading été.zip", kStart);
    EXPECT_EQ(terminal.str(), "\rDownloading");
    columns = 16;
    line.Show("Downloading été.zip", kStart + 1s);
    EXPECT_EQ(terminal.str(), "\rDownloading\rDownloading été");
    // A terminal that does not say how wide it is is taken as 80 columns.
    columns = 0;
    line.Show(std::string(100, 'x'), kStart + 2s);
    EXPECT_EQ(terminal.str().substr(terminal.str().rfind('\r')), "\r" + std::string(79, 'x'));
}

TEST(ProgressLine, WritesNothingOfItselfWhereThereIsNoTerminal)
{
    std::ostringstream output;
    ProgressLine line(nullptr, [] { return 80; });
    line.Show("Downloading a.zip: 1 byte", kStart);
    line.WriteLine(output, "a report line");
    line.Clear();
    EXPECT_EQ(output.str(), "a report line\n");
}

} // namespace
