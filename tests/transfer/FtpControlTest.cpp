#include "transfer/ftp/FtpControl.h"
#include "job/CancelRequest.h"
#include "transfer/ftp/FtpPassiveReply.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"
#include "transfer/net/SocketWaits.h"

#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The control connection's bytes as the server sent them, each piece arriving in a receive of
// its own (a sequenced-packet socket keeps the pieces apart), then the close.
class PiecedControl
{
public:
    explicit PiecedControl(const std::vector<std::string> &pieces)
    {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        m_socket = Socket(ends[0]);
        for (const std::string &piece : pieces)
            EXPECT_EQ(::send(ends[1], piece.data(), piece.size(), 0), ssize_t(piece.size()));
        ::close(ends[1]);
        g_bCancelRequest = 0;
        g_tLastActivity = SteadyMilliseconds();
    }

    FtpControl &Channel() { return m_channel; }

private:
    Socket m_socket;
    SocketWaits m_waits {WorkerTimings {}};
    FtpControl m_channel {m_waits, m_socket};
};

TEST(FtpControl, ReadsEveryReplyWholeWhereverTheStreamIsCut)
{
    const struct
    {
        const char *name;
        std::string reply;
        int code;
    } cases[] = {
        {"one line", "220 ready\r\n", 220},
        {"multi-line, the code again inside a line",
            "230-Your quota is 230 MB\r\n230-Be nice.\r\n230 Login successful.\r\n", 230},
        {"multi-line, lines that begin otherwise",
            "220-Welcome\r\n 220 is not at the start\r\n220-\r\n220\r\n220 ready\r\n", 220},
        {"a long line", "150 Opening BINARY mode data connection for /f.bin (400 bytes).\r\n", 150},
        {"no number", "abc no number\r\n", 0},
    };
    const std::string next = "200 next\r\n";
    for (const auto &[name, reply, code] : cases) {
        const std::string stream = reply + next;
        for (std::size_t cut = 1; cut < stream.size(); ++cut) {
            SCOPED_TRACE(std::string(name) + ", cut at " + std::to_string(cut));
            PiecedControl control({stream.substr(0, cut), stream.substr(cut)});
            int first = -1;
            ASSERT_EQ(control.Channel().ReadNextReply(first), kReplyComplete);
            EXPECT_EQ(first, code);
            int second = -1;
            ASSERT_EQ(control.Channel().ReadNextReply(second), kReplyComplete);
            EXPECT_EQ(second, 200);
            EXPECT_EQ(control.Channel().ReadNextReply(second), kNoCompleteReply);
        }
    }
}

TEST(FtpControl, ReplyCutOffByTheCloseIsNoCompleteReply)
{
    const std::vector<std::string> cases[] = {
        {"22"},
        {"220 ready\r"},
        {"220 ready\n"},
        {"230-Your quota is 230 MB\r\n"},
        {"230-Your quota is 230 MB\r\n", "230-More\r\n", "231 not the code\r\n"},
    };
    for (const std::vector<std::string> &pieces : cases) {
        SCOPED_TRACE(pieces.front());
        PiecedControl control(pieces);
        int code = 0;
        EXPECT_EQ(control.Channel().ReadNextReply(code), kNoCompleteReply);
    }
}

TEST(FtpControl, ACodeSplitAcrossReceivesIsReadWhole)
{
    PiecedControl control({"22", "0 ready\r\n"});
    int code = 0;
    ASSERT_EQ(control.Channel().ReadNextReply(code), kReplyComplete);
    EXPECT_EQ(code, 220);
}

struct PassiveReplyCase
{
    const char *reply;
    std::optional<int> extendedPort; // ExtendedPassivePort
    std::optional<int> port; // PassivePort
};

const PassiveReplyCase kPassiveReplyCases[] = {
    {"229 Entering Extended Passive Mode (|||6446|)\r\n", 6446, std::nullopt},
    {"229 Entering Extended Passive Mode (!!!65535!)\r\n", 65535, std::nullopt},
    {"229 Entering Extended Passive Mode (|||65536|)\r\n", std::nullopt, std::nullopt},
    {"229 Entering Extended Passive Mode (|||0|)\r\n", std::nullopt, std::nullopt},
    {"229 Entering Extended Passive Mode (||6446|)\r\n", std::nullopt, std::nullopt},
    {"229 Entering Extended Passive Mode (|||6446)\r\n", std::nullopt, std::nullopt},
    {"229 no port\r\n", std::nullopt, std::nullopt},
    {"227 Entering Passive Mode (192,0,2,7,25,46)\r\n", std::nullopt, 25 * 256 + 46},
    {"227 =127,0,0,1,4,1\r\n", std::nullopt, 1025},
    {"227 Entering Passive Mode (192,0,2,7,256,1)\r\n", std::nullopt, std::nullopt},
    {"227 Entering Passive Mode (192,0,2,7,0,0)\r\n", std::nullopt, std::nullopt},
    {"227 Entering Passive Mode (192,0,2,7,4)\r\n", std::nullopt, std::nullopt},
};

TEST(FtpPassiveReply, ThePortIsTakenFromTheReplyAndNothingElse)
{
    for (const PassiveReplyCase &testCase : kPassiveReplyCases) {
        SCOPED_TRACE(testCase.reply);
        EXPECT_EQ(ExtendedPassivePort(testCase.reply), testCase.extendedPort);
        EXPECT_EQ(PassivePort(testCase.reply), testCase.port);
    }
}

} // namespace
