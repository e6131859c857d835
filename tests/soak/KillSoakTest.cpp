// The terminal program as a real process against a rate-limited nginx, cancelled (SIGINT) or
// killed (SIGKILL) at random bytes of random files, one to three times, then run again until it
// ends: every file that ends under its final name is whole, under its one name, with nothing
// left beside it; no interrupted run leaves anything under the final name. The interruptions are
// drawn from a seed the run prints.
//
// DAWNFETCH_SOAK_KILLS sets the number of files (12 unless told), DAWNFETCH_SOAK_SEED the seed.

#include "tests/support/CliRun.h"
#include "tests/support/Eventually.h"
#include "tests/support/Files.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <sys/xattr.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kDefaultSeed = 20270104;
constexpr std::size_t kDefaultFiles = 12;

std::uint64_t FromEnvironment(const char *name, std::uint64_t fallback)
{
    const char *text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

} // namespace

TEST(KillSoak, EveryFileEndsWholeAfterCancelsAndKillsAtRandomBytes)
{
    const auto seed =
        static_cast<std::uint32_t>(FromEnvironment("DAWNFETCH_SOAK_SEED", kDefaultSeed));
    const std::size_t files = FromEnvironment("DAWNFETCH_SOAK_KILLS", kDefaultFiles);
    std::cout << "Kill soak: " << files << " files, seed " << seed
              << " (DAWNFETCH_SOAK_SEED=" << seed << " repeats it)" << std::endl;
    std::mt19937 random(seed);
    // A few MB a second, so that a run can be stopped at the byte drawn for it.
    NginxServer nginx({}, "127.0.0.1",
        [](int, const std::vector<int> &) { return std::string("limit_rate 3m;\n"); });
    const std::string base = "http://127.0.0.1:" + std::to_string(nginx.Port());
    std::size_t kills = 0;
    std::size_t cancels = 0;
    for (std::size_t index = 0; index < files && !HasFailure(); ++index) {
        const std::string name = "soak" + std::to_string(index) + ".bin";
        const std::size_t size =
            std::uniform_int_distribution<std::size_t>(200'000, 3'000'000)(random);
        WriteTestFile(nginx.RootDir() / name, size, static_cast<std::uint32_t>(random()));
        const int interruptions = std::uniform_int_distribution<int>(1, 3)(random);
        SCOPED_TRACE(name + ", " + std::to_string(size) + " bytes, " + std::to_string(interruptions)
            + " interruptions");
        CliRun home;
        const std::filesystem::path part = home.Desktop() / (name + ".part");
        const std::filesystem::path final = home.Desktop() / name;
        const std::string address = std::string(base).append("/").append(name);
        for (int run = 0;; ++run) {
            CliRun again;
            again.StartWithHome(home, {address});
            if (run >= interruptions) {
                ASSERT_EQ(again.WaitAtMost(60s), 0) << again.Errors();
                break;
            }
            const std::uintmax_t at =
                std::uniform_int_distribution<std::uintmax_t>(1, size - 1)(random);
            const int signal = random() % 2 == 0 ? SIGKILL : SIGINT;
            ASSERT_TRUE(Eventually(
                [&] { return SizeOf(part) >= at || std::filesystem::exists(final); }, 30s))
                << again.Errors();
            again.Signal(signal);
            const int status = again.Wait();
            // The run may have finished the file meanwhile (then a Ctrl-C that comes before the
            // program's end still gives 130).
            if (status == 0 || std::filesystem::exists(final)) {
                EXPECT_FALSE(std::filesystem::exists(part));
                break;
            }
            ASSERT_EQ(status, signal == SIGKILL ? 128 + SIGKILL : 130) << again.Errors();
            ++(signal == SIGKILL ? kills : cancels);
            // An interrupted run leaves its part file, never a file under the final name.
            EXPECT_FALSE(std::filesystem::exists(final));
            EXPECT_GE(::getxattr(part.c_str(), "user.dawnfetch.checkpoint", nullptr, 0), 0);
        }
        EXPECT_EQ(FileDifference(nginx.RootDir() / name, final), "");
        EXPECT_EQ(EntriesIn(home.Desktop()), 1u) << "no part file left, no second name";
        EXPECT_LT(::getxattr(final.c_str(), "user.dawnfetch.checkpoint", nullptr, 0), 0);
    }
    std::cout << "Kill soak: " << kills << " kills, " << cancels << " cancels" << std::endl;
}
