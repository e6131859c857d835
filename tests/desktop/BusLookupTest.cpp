// Where no bus answers, each service of the desktop looks for its bus once in the program's run,
// not at every job or attempt.

#include "desktop/LogindSleepInhibitor.h"
#include "desktop/LogindSleepWatch.h"
#include "desktop/NetworkManagerMonitor.h"
#include "desktop/SessionSleepInhibitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A look for a bus that finds none, counted.
struct NoBus
{
    int looks = 0;
    std::function<std::unique_ptr<BusConnection>()> Open()
    {
        // The function holds a pointer to this object, so the NoBus has to outlive the service
        // that is given it.
        return [this] {
            ++looks;
            return std::unique_ptr<BusConnection>();
        };
    }
};

} // namespace

TEST(BusLookup, EachServiceLooksForItsBusOnceARun)
{
    // The services share no common type here, so each row wraps its own: it makes one object and
    // uses it three times, as three jobs or attempts in one run would. Each use has to report
    // failure, which shows that the first empty look is remembered as having no bus rather than
    // taken for success.
    const struct
    {
        const char *name;
        std::function<void(NoBus &)> useThrice;
    } services[] = {
        {"logind's sleep lock",
            [](NoBus &bus) {
                LogindSleepInhibitor lock(bus.Open());
                for (int job = 0; job < 3; ++job)
                    EXPECT_FALSE(lock.Hold("Downloading f.zip"));
            }},
        {"the session's sleep lock",
            [](NoBus &bus) {
                SessionSleepInhibitor lock(bus.Open());
                for (int job = 0; job < 3; ++job)
                    EXPECT_FALSE(lock.Hold("Downloading f.zip"));
            }},
        {"PowerManagement's sleep lock",
            [](NoBus &bus) {
                PowerManagementSleepInhibitor lock(bus.Open());
                for (int job = 0; job < 3; ++job)
                    EXPECT_FALSE(lock.Hold("Downloading f.zip"));
            }},
        {"logind's delay lock",
            [](NoBus &bus) {
                LogindSleepWatch watch(bus.Open());
                for (int job = 0; job < 3; ++job)
                    EXPECT_FALSE(watch.HoldDelay());
            }},
        {"NetworkManager",
            [](NoBus &bus) {
                NetworkManagerMonitor network(bus.Open());
                for (int attempt = 0; attempt < 3; ++attempt)
                    EXPECT_EQ(network.Open(), nullptr);
            }},
    };
    for (const auto &[name, useThrice] : services) {
        SCOPED_TRACE(name);
        // Declared outside the service made in useThrice, so it outlives it, and new for each row,
        // so the count starts at 0.
        NoBus bus;
        useThrice(bus);
        // Three would mean a look at each use, and 0 that the given function was never called.
        EXPECT_EQ(bus.looks, 1);
    }
}
