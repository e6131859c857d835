// The rate --limit-rate takes, and the exit status a run ends with.

#include "app/cli/RateOption.h"
#include "app/cli/ExitStatus.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(RateOptionTest, ARateIsBytesAloneOrKiloOrMega)
{
    const struct
    {
        const char *text;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"500k", 500 * 1024},
        {"500K", 500 * 1024},
        {"2M", 2 * 1024 * 1024},
        {"2m", 2 * 1024 * 1024},
        {"100000", 100000},
        {"0", 0},
        {"0k", 0},
        {"007", 7},
        {"1048576M", std::uint64_t {1} << 40},
        {"1048577M", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"k", std::nullopt},
        {"M", std::nullopt},
        {"1.5M", std::nullopt},
        {"-5k", std::nullopt},
        {"+5k", std::nullopt},
        {" 5k", std::nullopt},
        {"5 k", std::nullopt},
        {"5kb", std::nullopt},
        {"5G", std::nullopt},
        {"5kk", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RateOption::Parse(text), expected);
    }
}

TEST(ExitStatusTest, TheFirstThatHoldsOfNothingStartedCancelledStoppedFailed)
{
    const struct
    {
        const char *name;
        ExitStatus::Run run;
        int expected;
    } cases[] = {
        {"nothing started", {false, true, true, true}, 2},
        {"cancelled, with a stop and a failure", {true, true, true, true}, 130},
        {"stopped by --until, with a failure", {true, false, true, true}, 3},
        {"one failed", {true, false, false, true}, 1},
        {"all done", {true, false, false, false}, 0},
    };
    for (const auto &[name, run, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ExitStatus::Of(run), expected);
    }
}

} // namespace
