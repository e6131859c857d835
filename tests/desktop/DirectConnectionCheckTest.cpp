/*
 * Checks how a direct connection is recognised: first by a default route in the kernel's IPv4 or
 * IPv6 table, then, where neither has one, by asking a network monitor. The parsers are tested on
 * table texts, and the whole check on route files in a temporary folder with a monitor whose
 * answer is fixed. A route that is found settles the matter even if the monitor says offline, and
 * a missing monitor or answer counts as not connected.
 */
#include "desktop/DirectConnectionCheck.h"

#include "job/NetworkMonitor.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

// The heading alone is a valid table without routes. The columns are separated by tabs, so the
// rows in the tests use tabs too.
constexpr const char *kIpv4Heading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// The default route that refuses everything, which every kernel's IPv6 table holds.
constexpr const char *kIpv6Refusing =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

// Each case changes one thing against the first: the destination is not zero, the flags lack the
// lowest bit (0002 instead of 0003), or the interface is ppp0, whose route is up but doesn't
// count. The IPv6 refusing route alone must not count either.
TEST(DirectConnectionCheck, FindsADefaultRouteThatIsUp)
{
    const struct
    {
        const char *name;
        std::string ipv4;
        std::string ipv6;
        bool found;
    } cases[] = {
        {"an IPv4 default route",
            std::string(kIpv4Heading)
                + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
            kIpv6Refusing, true},
        {"only the local network",
            std::string(kIpv4Heading)
                + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n",
            kIpv6Refusing, false},
        {"a default route that is down",
            std::string(kIpv4Heading)
                + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n",
            "", false},
        {"a dial-up link's default route",
            std::string(kIpv4Heading)
                + "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
            "", false},
        {"an IPv6 default route", kIpv4Heading,
            std::string(kIpv6Refusing)
                + "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                  "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     "
                  "eth0\n",
            true},
        {"tables that can't be read", "", "", false},
        {"text that is no table", "Iface\n\x01\x02 00000000 x 00000000\n", "garbage\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One table with a default route is enough, as in the check itself.
        EXPECT_EQ(DirectConnectionCheck::HasIpv4DefaultRoute(c.ipv4)
                || DirectConnectionCheck::HasIpv6DefaultRoute(c.ipv6),
            c.found);
    }
}

// A monitor that gives the same answer each time; nullopt stands for a service that doesn't
// answer.
class FixedNetwork final : public NetworkMonitor
{
public:
    explicit FixedNetwork(std::optional<bool> online)
        : m_online(online)
    { }

    std::unique_ptr<Watch> Open() override
    {
        class FixedWatch final : public Watch
        {
        public:
            explicit FixedWatch(std::optional<bool> online)
                : m_online(online)
            { }
            std::optional<bool> Online() override { return m_online; }
            // Returns at once, because the answer can't change.
            void WaitForChange(std::chrono::milliseconds) override { }

        private:
            std::optional<bool> m_online;
        };
        return std::make_unique<FixedWatch>(m_online);
    }

private:
    std::optional<bool> m_online;
};

TEST(DirectConnectionCheck, WithoutADefaultRouteAsksNetworkManager)
{
    TempDir folder;
    // The stream is a temporary, so the file is written and closed at the end of the statement,
    // before anything reads it.
    std::ofstream(folder.File("route")) << kIpv4Heading;
    std::ofstream(folder.File("ipv6_route")) << kIpv6Refusing;
    const RouteTables tables {folder.File("route"), folder.File("ipv6_route")};
    const struct
    {
        const char *name;
        std::optional<bool> online;
        bool looksConnected;
    } cases[] = {
        {"connected", true, true},
        {"not connected", false, false},
        {"no answer", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FixedNetwork network(c.online);
        EXPECT_EQ(DirectConnectionCheck(&network, tables).LooksConnected(), c.looksConnected);
    }
    EXPECT_FALSE(DirectConnectionCheck(nullptr, tables).LooksConnected());

    // A default route needs no question.
    std::ofstream(folder.File("route"))
        << kIpv4Heading << "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    // The monitor says offline, so a true result can just come from the route.
    FixedNetwork offline(false);
    EXPECT_TRUE(DirectConnectionCheck(&offline, tables).LooksConnected());
}

} // namespace
