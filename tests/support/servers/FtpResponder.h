#pragma once

#include "tests/support/servers/ScriptStep.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One reply of an FtpResponder that differs from a plain server's, for the command it names.
struct FtpReply
{
    // The command that stands for the greeting, which the server sends before any command.
    static constexpr const char *kGreeting = "greeting";

    // The reply as one send, e.g. {"USER", "530 not here\r\n"}. A preliminary reply (1xx) to NLST
    // or RETR is followed by the data connection and the closing reply of a plain server.
    FtpReply(std::string command, std::string reply, int occurrence = 0);
    // What the server does in answer, for what one reply can't say (see FtpResponder::Transfer).
    FtpReply(std::string command, std::vector<ScriptStep> steps, int occurrence = 0);

    // kGreeting, a verb ("PORT") or a verb with its argument ("TYPE I"), in any letter case.
    std::string command;
    std::string reply;
    std::vector<ScriptStep> steps; // when given, in place of reply
    // 0: every such command; n: only the nth of them.
    int occurrence = 0;
};

// The server's side of an FTP control connection, as ScriptStep::AnswerFtp runs it: it answers
// each command as a plain anonymous server in active mode would (greeting 220, USER 331, PASS
// 230, TYPE 200, PORT 200, REST 350, SIZE 213 with `size`, or 502 as a server that does not know
// the command when there is none, NLST and RETR 150 with the data connection, then 226, QUIT 221
// and the close), and in passive mode (EPSV 229, PASV 227, each with a listener of its own on the
// server's address, whose port fills "{port}", "{p1}" and "{p2}" of a reply given for them, and
// the server's address "{address}", written as a 227 writes it), except for the replies it is
// given. So a test names only what differs:
//
//   ScriptedServer server(FtpResponder {{{"USER", "530 not here\r\n"}}});
//
// It answers until the client closes or quits; whichever command the client stops at is its own
// affair. A command a plain server would not take there (an unknown one, PASS but right after a
// USER answered 3xx, anything but USER and QUIT before the login, NLST or RETR with no PORT,
// EPSV or PASV answered 2xx since the last) is a test failure naming it, answered 500 or 503, never
// a hang.
struct FtpResponder
{
    std::vector<FtpReply> replies;
    std::string listing = "f.bin\r\n"; // what NLST sends
    std::string file; // what RETR sends
    std::optional<std::uint64_t> size; // what SIZE answers
    // How long after its command each answer begins (the greeting: after the connect).
    std::chrono::milliseconds pause {0};

    // A data command's answer: the preliminary reply, the data on a connection to the latest
    // port command, the close, then the closing reply (none when empty).
    static std::vector<ScriptStep> Transfer(
        const std::string &preliminary, const std::string &data, const std::string &closing);
};
