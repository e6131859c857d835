#include "remoteaccess/pppd/PppdMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PppdMessages, TheInterfaceComesFromTheFirstUsingInterfaceLine)
{
    const struct
    {
        const char *what;
        std::vector<std::string> pieces;
        const char *interface;
    } cases[] = {
        {"pppd's lines",
            {"Serial connection established.\nUsing interface ppp0\nConnect: ppp0 <--> "
             "/dev/ttyS0\n"},
            "ppp0"},
        {"cut anywhere", {"Using inter", "face pp", "p12", "\nConnect"}, "ppp12"},
        {"a name given with ifname", {"Using interface isp-link_2.a\n"}, "isp-link_2.a"},
        {"the first line counts", {"Using interface ppp1\nUsing interface ppp2\n"}, "ppp1"},
        {"nothing said", {"Serial connection established.\n"}, ""},
        {"no output at all", {}, ""},
        {"a line not yet ended", {"Using interface ppp1"}, ""},
        {"only at the start of a line", {"Remote message: Using interface ppp1\n"}, ""},
        {"no name", {"Using interface \n"}, ""},
        {"a path", {"Using interface ../../etc/x\n"}, ""},
        {"a hidden name", {"Using interface .ppp\n"}, ""},
        {"blanks", {"Using interface ppp0 \n"}, ""},
        {"a carriage return", {"Using interface ppp0\r\n"}, ""},
        {"longer than the kernel allows", {"Using interface ppp456789abcdefg\n"}, ""},
        {"the longest name", {"Using interface ppp456789abcdef\n"}, "ppp456789abcdef"},
        {"a bad first line is not replaced", {"Using interface a/b\nUsing interface ppp0\n"}, ""},
        {"after an over-long line",
            {std::string(PppdMessages::kMaxLineLength + 1, 'x'), "\nUsing interface ppp3\n"},
            "ppp3"},
        {"an over-long line is skipped whole",
            {"Using interface ppp3", std::string(PppdMessages::kMaxLineLength, 'x'), "\n"}, ""},
    };
    for (const auto &[what, pieces, interface] : cases) {
        PppdMessages messages;
        for (const std::string &piece : pieces)
            messages.Add(piece);
        EXPECT_EQ(messages.Interface(), interface) << what;
    }
}

} // namespace
