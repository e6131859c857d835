#include "schedule/SchedulingTexts.h"
#include "tests/support/CaseName.h"
#include "tests/support/SchedulerOfJob.h"
#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/ProftpdServer.h"
#include "tests/support/servers/PureFtpdServer.h"
#include "tests/support/servers/PyftpdlibServer.h"
#include "tests/support/servers/ScriptCheckpoint.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/support/servers/TestFiles.h"
#include "tests/support/servers/VsftpdServer.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/net/AttemptState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <future>
#include <latch>
#include <optional>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace SchedulingTexts;

const std::string kBody = std::string("ftp\0body\r\n\r\nbytes", 17);

// A plain server with the test file, but for `replies`.
FtpResponder Serving(std::vector<FtpReply> replies = {})
{
    FtpResponder responder;
    responder.replies = std::move(replies);
    responder.file = kBody;
    return responder;
}

// The file's answer without its closing reply: after the data the server goes silent, or
// closes the control connection too (`end`, as a server that dies does).
ScriptedServer::Script WithoutTheClosingReply(
    const std::string &preliminary = "150 sending\r\n", ScriptStep end = ScriptStep::StaySilent())
{
    ScriptedServer::Script steps = FtpResponder::Transfer(preliminary, kBody, "");
    steps.push_back(std::move(end));
    return steps;
}

// Passive mode unless the settings ask for active mode only.
enum class FtpMode { Passive, ActiveOnly };

WorkerHarness &FtpJob(WorkerHarness &harness, const std::string &address, int port,
    const std::string &path = "/f.bin", FtpMode mode = FtpMode::Passive)
{
    // An IPv6 address goes into the address in brackets.
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    harness.SetAddress("ftp://" + host + path);
    harness.m_job.m_nPort = port;
    if (mode == FtpMode::ActiveOnly)
        harness.m_settings.WriteString("Dawnfetch", "UseActiveFTP", "YES");
    return harness;
}

struct Outcome
{
    std::vector<std::string> lines;
    bool failed = false;
    bool final = false;
    std::string file;
    std::string commands;
};

Outcome RunConversation(const FtpResponder &responder, FtpMode mode = FtpMode::ActiveOnly)
{
    ScriptedServer server(responder);
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    FtpJob(harness, server.Address(), server.Port(), "/f.bin", mode);
    harness.Run();
    return {harness.Lines(), harness.m_job.m_bAttemptFailed == 1, harness.m_job.m_bNoRetry == 1,
        harness.Kept(), server.Received()};
}

struct ClassCase
{
    FtpReply reply; // in place of the plain server's
    const char *failure; // nullptr: the download goes on to the end
    bool final;
};

constexpr const char *kRejected = "Website rejected the download request at this time";
constexpr const char *kProhibits = "Website prohibits the download";
constexpr const char *kProblem = "Problem detected at Website";
constexpr const char *kHaving = "Website is having problems";

const ClassCase kClassCases[] = {
    {{FtpReply::kGreeting, "120 wait\r\n"}, "Website is busy", false},
    {{FtpReply::kGreeting, "220 ready\r\n"}, nullptr, false},
    {{FtpReply::kGreeting, "320 odd\r\n"}, kHaving, false},
    {{FtpReply::kGreeting, "421 full\r\n"}, "Problem starting new session on Website", false},
    {{FtpReply::kGreeting, "520 no\r\n"}, kHaving, false},
    {{FtpReply::kGreeting, "620 odd\r\n"}, kHaving, false},
    {{FtpReply::kGreeting, "abc no number\r\n"}, kHaving, false},
    {{"USER", "150 odd\r\n"}, kRejected, false},
    {{"USER", "230 no password needed\r\n"}, nullptr, false},
    {{"USER", "331 password\r\n"}, nullptr, false},
    {{"USER", "332 account needed\r\n"}, kRejected, true},
    {{"USER", "421 later\r\n"}, kRejected, false},
    {{"USER", "530 not here\r\n"}, kProhibits, true},
    {{"USER", "999 odd\r\n"}, kRejected, false},
    {{"PASS", "150 odd\r\n"}, kRejected, false},
    {{"PASS", "332 account\r\n"}, kProhibits, true},
    {{"PASS", "421 later\r\n"}, kRejected, false},
    {{"PASS", "530 wrong\r\n"}, kProhibits, true},
    {{"PASS", "000 odd\r\n"}, kRejected, false},
    {{"TYPE A", "150 odd\r\n"}, kRejected, false},
    {{"TYPE A", "350 odd\r\n"}, kRejected, false},
    {{"TYPE A", "421 later\r\n"}, kRejected, false},
    {{"TYPE A", "504 no\r\n"}, kProhibits, true},
    {{"TYPE A", "700 odd\r\n"}, kRejected, false},
    {{"PORT", "150 odd\r\n", 1}, kRejected, false},
    {{"PORT", "350 odd\r\n", 1}, kRejected, false},
    {{"PORT", "425 later\r\n", 1}, kRejected, false},
    {{"PORT", "500 Illegal PORT command.\r\n", 1}, kProhibits, true},
    {{"NLST", "226 nothing to list\r\n"}, nullptr, false},
    {{"NLST", "350 odd\r\n"}, kRejected, false},
    // proftpd's answer for a missing file: the retrieve decides.
    {{"NLST", "450 /f.bin: No such file or directory\r\n"}, nullptr, false},
    // Some servers refuse to list a plain file yet serve it: the retrieve decides.
    {{"NLST", "550 Can't check for file existence\r\n"}, nullptr, false},
    {{"NLST", "800 odd\r\n"}, kRejected, false},
    {{"TYPE I", "150 odd\r\n"}, kRejected, false},
    {{"TYPE I", "350 odd\r\n"}, kRejected, false},
    {{"TYPE I", "421 later\r\n"}, kRejected, false},
    {{"TYPE I", "504 no\r\n"}, kProhibits, true},
    // Any reply to SIZE but a 213 leaves the size unknown; see FtpSizeReply.
    {{"SIZE", "550 Could not get file size.\r\n"}, nullptr, false},
    {{"SIZE", "421 later\r\n"}, nullptr, false},
    {{"PORT", "350 odd\r\n", 2}, kRejected, false},
    {{"PORT", "500 Illegal PORT command.\r\n", 2}, kProhibits, true},
    {{"RETR", "125 sending\r\n"}, nullptr, false},
    {{"RETR", "226 done already\r\n"}, kProblem, false},
    {{"RETR", "350 odd\r\n"}, kRejected, false},
    {{"RETR", "425 no data connection\r\n"}, kRejected, false},
    {{"RETR", "550 No such file\r\n"}, kProhibits, true},
    {{"RETR", "999 odd\r\n"}, kRejected, false},
};

class FtpReplyClassification : public testing::TestWithParam<ClassCase>
{
};

TEST_P(FtpReplyClassification, EveryReplyIsClassifiedByWhatItAnswers)
{
    const ClassCase &testCase = GetParam();
    const Outcome outcome = RunConversation(Serving({testCase.reply}));

    std::vector<std::string> expected {kLocating};
    if (testCase.failure)
        expected.push_back(std::string("f.bin from 127.0.0.1: ") + testCase.failure);
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_EQ(outcome.failed, testCase.failure != nullptr);
    EXPECT_EQ(outcome.final, testCase.final);
    if (!testCase.failure) {
        EXPECT_EQ(outcome.file, kBody);
    }
}

// The command, which of them when the row says, and the reply's first word: "PORT_2_500".
std::string ClassCaseName(const ClassCase &testCase)
{
    const FtpReply &reply = testCase.reply;
    // Appended piece by piece: GCC 12 at -O3 misreads " " + a temporary as an overlap
    // (-Wrestrict, GCC bug 105329).
    std::string name = reply.command;
    if (reply.occurrence != 0) {
        name += ' ';
        name += std::to_string(reply.occurrence);
    }
    name += ' ';
    name += reply.reply.substr(0, reply.reply.find(' '));
    return CaseName(name);
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpReplyClassification, testing::ValuesIn(kClassCases),
    [](const auto &row) { return ClassCaseName(row.param); });

struct SizeCase
{
    const char *name;
    const char *reply; // to SIZE
    const char *failure; // nullptr: the download completes
};

const SizeCase kSizeCases[] = {
    {"the size of the file", "213 17\r\n", nullptr},
    {"no number", "213 many\r\n", nullptr},
    {"more than came", "213 18\r\n", "Did not receive data from server"},
    {"less than came", "213 16\r\n", "Invalid response from the server"},
};

class FtpSizeReply : public testing::TestWithParam<SizeCase>
{
};

TEST_P(FtpSizeReply, ATransferThatBringsOtherThanTheSizeIsNoSuccess)
{
    const auto &[name, reply, failure] = GetParam();
    const Outcome outcome = RunConversation(Serving({{"SIZE", reply}}));
    std::vector<std::string> expected {kLocating};
    if (failure)
        expected.push_back(std::string("f.bin from 127.0.0.1: ") + failure);
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_EQ(outcome.failed, failure != nullptr);
    EXPECT_FALSE(outcome.final);
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpSizeReply, testing::ValuesIn(kSizeCases),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(FtpRetrieval, SendsExactlyTheCommandsOfAnAnonymousActiveRetrieval)
{
    const Outcome outcome = RunConversation(Serving());
    ASSERT_EQ(outcome.lines, std::vector<std::string> {kLocating});
    const std::regex expected(
        "user anonymous\r\npass visit@\r\ntype A\r\n"
        "port 127,0,0,1,(\\d+),(\\d+)\r\nNLST /f.bin\r\ntype I\r\n"
        "SIZE /f.bin\r\nport 127,0,0,1,(\\d+),(\\d+)\r\nretr /f.bin\r\nquit\r\n");
    std::smatch ports;
    ASSERT_TRUE(std::regex_match(outcome.commands, ports, expected)) << outcome.commands;
    // The name list ended with 226, so the file comes on a new listener.
    EXPECT_NE(ports[1].str() + "," + ports[2].str(), ports[3].str() + "," + ports[4].str());
}

TEST(FtpRetrieval, PasswordIsSkippedWhenTheUserCommandIsEnough)
{
    const Outcome outcome = RunConversation(Serving({{"USER", "230 welcome\r\n"}}));
    EXPECT_EQ(outcome.file, kBody);
    EXPECT_EQ(outcome.commands.find("pass "), std::string::npos) << outcome.commands;
}

TEST(FtpRetrieval, NameListEndingWith250KeepsTheListener)
{
    const Outcome outcome = RunConversation(Serving(
        {{"NLST", FtpResponder::Transfer("150 listing\r\n", "f.bin\r\n", "250 listed\r\n")}}));
    EXPECT_EQ(outcome.file, kBody);
    const std::regex ports("[^]*port ([\\d,]+)\r\n[^]*port ([\\d,]+)\r\n[^]*");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(outcome.commands, match, ports)) << outcome.commands;
    EXPECT_EQ(match[1].str(), match[2].str());
}

TEST(FtpRetrieval, ReplyArrivingRightBehindAnotherIsNotLost)
{
    // The name list's preliminary and closing replies come in one chunk, before the listing.
    ScriptedServer server(Serving(
        {{"NLST", FtpResponder::Transfer("150 listing\r\n226 listed\r\n", "f.bin\r\n", "")}}));
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    FtpJob(harness, server.Address(), server.Port()).Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.Downloaded(), kBody);
}

class FtpNameListWithoutAListing : public testing::TestWithParam<const char *>
{
};

TEST_P(FtpNameListWithoutAListing, NameListWithoutAListingNeverTouchesTheListener)
{
    const Outcome outcome = RunConversation(Serving({{"NLST", GetParam()}}));
    EXPECT_EQ(outcome.lines, std::vector<std::string> {kLocating});
    EXPECT_EQ(outcome.file, kBody);
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpNameListWithoutAListing,
    testing::Values("550 Can't check for file existence\r\n", "200 fine\r\n"),
    [](const auto &row) { return CaseName(row.param); });

TEST(FtpRetrieval, FailedListingConnectionCountsAs400)
{
    // The listing is announced, but no data connection ever comes.
    ScriptedServer server(
        Serving({{"NLST", {ScriptStep::Send("150 listing\r\n"), ScriptStep::StaySilent()}}}));
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    FtpJob(harness, server.Address(), server.Port()).Run();
    EXPECT_EQ(
        harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(kRejected)}));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
}

struct PiecesCase
{
    const char *name;
    std::vector<std::string> greeting;
    const char *failure;
};

const PiecesCase kPiecesCases[] = {
    {"multi-line greeting in one chunk", {"220-Welcome\r\n220-to the test\r\n220 ready\r\n"},
        nullptr},
    {"multi-line greeting across chunks",
        {"220-Welcome\r\n", "220-to the", " test\r\n220", " ready\r\n"}, nullptr},
    {"split right after the marker", {"220 ", "ready\r\n"}, nullptr},
    {"marker inside a long first chunk",
        {std::string("220-") + std::string(300, 'w') + "\r\n220 ready\r\n"}, nullptr},
    {"server closes in the middle of the reply", {"220-Welcome\r\n"}, "Website is not responding"},
    {"reply never completes", {"220-Welcome\r\n"}, "Website is not responding"},
};

class FtpRepliesInPieces : public testing::TestWithParam<PiecesCase>
{
};

TEST_P(FtpRepliesInPieces, RepliesInPiecesAreReadWhole)
{
    const auto &[name, greeting, failure] = GetParam();
    ScriptedServer::Script steps {ScriptStep::SendApart(greeting)};
    if (failure)
        steps.push_back(std::string(name) == "reply never completes" ? ScriptStep::StaySilent()
                                                                     : ScriptStep::Close());
    ScriptedServer server(Serving({{FtpReply::kGreeting, steps}}));
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    FtpJob(harness, server.Address(), server.Port()).Run();
    std::vector<std::string> expected {kLocating};
    if (failure)
        expected.push_back(harness.FailureLine(failure));
    EXPECT_EQ(harness.Lines(), expected);
    if (!failure) {
        EXPECT_EQ(harness.Downloaded(), kBody);
    }
}

INSTANTIATE_TEST_SUITE_P(FtpReplyReader, FtpRepliesInPieces, testing::ValuesIn(kPiecesCases),
    [](const auto &row) { return CaseName(row.param.name); });

struct UnclosedCase
{
    const char *name;
    std::optional<std::uint64_t> size; // what SIZE answers; none: 502
    const char *preliminary;
    bool dies; // the server closes the control connection after the data, or goes silent
    bool whole; // the download ends as a success
};

const UnclosedCase kUnclosedCases[] = {
    {"the size came, then silence", kBody.size(), "150 sending\r\n", false, true},
    {"the size came, then the server died", kBody.size(), "150 sending\r\n", true, true},
    {"the count came, then the server died", std::nullopt,
        "150 Opening BINARY mode data connection for f.bin (17 bytes).\r\n", true, true},
    // Nothing says the file is whole: the server may have died in the middle of it.
    {"no size, then silence", std::nullopt, "150 sending\r\n", false, false},
    {"no size, then the server died", std::nullopt, "150 sending\r\n", true, false},
    {"only kbytes, then the server died", std::nullopt,
        "150-Accepted data connection\r\n150 0.0 kbytes to download\r\n", true, false},
};

class FtpWithoutClosingReply : public testing::TestWithParam<UnclosedCase>
{
};

TEST_P(FtpWithoutClosingReply, MissingClosingReplyIsASuccessOnlyWhenTheKnownSizeCame)
{
    const auto &[name, size, preliminary, dies, whole] = GetParam();
    FtpResponder responder = Serving({{"RETR",
        WithoutTheClosingReply(
            preliminary, dies ? ScriptStep::Close() : ScriptStep::StaySilent())}});
    responder.size = size;
    ScriptedServer server(responder);
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 500ms;
    FtpJob(harness, server.Address(), server.Port()).Run();
    std::vector<std::string> expected {kLocating};
    if (!whole)
        expected.push_back(harness.FailureLine("Did not receive data from server"));
    EXPECT_EQ(harness.Lines(), expected);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, whole ? 0 : 1);
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    EXPECT_EQ(harness.Kept(), kBody);
    EXPECT_EQ(std::filesystem::exists(harness.DownloadPath()), whole);
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpWithoutClosingReply, testing::ValuesIn(kUnclosedCases),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(FtpRetrieval, TransferCutShortByACancelSendsNoQuit)
{
    // The file comes in two parts. The server tells the test once the first part is out and holds
    // the second back until the job has been cancelled, so the cancel falls between the two.
    std::promise<void> firstPartSent;
    std::future<void> firstPartOut = firstPartSent.get_future();
    std::latch cancelled(1);
    const ScriptStep meetTheTest = ScriptStep::Call([&] {
        firstPartSent.set_value();
        cancelled.wait();
    });
    ScriptedServer server(Serving({{"RETR",
        {ScriptStep::Send("150 sending\r\n"), ScriptStep::DataConnect(),
            ScriptStep::DataSend("first part"), meetTheTest, ScriptStep::DataSend("second part"),
            ScriptStep::DataClose(), ScriptStep::Send("226 sent\r\n")}}}));
    WorkerHarness harness;
    FtpJob(harness, server.Address(), server.Port());
    std::thread worker = harness.Start();
    // Bounded, so that a worker that never gets so far fails the test instead of hanging it.
    const bool sent = firstPartOut.wait_for(10s) == std::future_status::ready;
    harness.m_job.m_bCancelled = 1; // seen after the next chunk
    cancelled.count_down();
    worker.join();
    ASSERT_TRUE(sent) << "the server never sent the first part";

    EXPECT_EQ(
        harness.Lines(), (std::vector<std::string> {kLocating, PartFileKeptLine("f.bin.part")}));
    EXPECT_TRUE(harness.Partial().starts_with("first part")) << harness.Partial();
    EXPECT_EQ(harness.m_job.m_nBytesReceived, 0);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
    const std::string commands = server.Received();
    EXPECT_TRUE(commands.ends_with("retr /f.bin\r\n")) << commands;
}

TEST(FtpRetrieval, EscapesInTheAddressAreDecodedForTheCommandsAndTheName)
{
    const std::string path = "/pub/file%20with%20spaces%20%C3%BC.bin";
    const std::string name = "file with spaces \u00fc.bin";
    {
        ScriptedServer server(Serving());
        WorkerHarness harness;
        FtpJob(harness, server.Address(), server.Port(), path).Run();
        EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
        EXPECT_EQ(harness.DownloadPath(), harness.m_desktop + "/" + name);
        EXPECT_EQ(harness.Downloaded(), kBody);
        const std::string commands = server.Received();
        for (const char *verb : {"NLST", "SIZE", "retr"})
            EXPECT_NE(
                commands.find(std::string(verb) + " /pub/" + name + "\r\n"), std::string::npos)
                << verb << " in " << commands;
    }
    // The report names the file as it is saved.
    ScriptedServer refusing(Serving({{"RETR", "550 No such file\r\n"}}));
    WorkerHarness harness;
    FtpJob(harness, refusing.Address(), refusing.Port(), path).Run();
    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {
            kLocating, name + " from 127.0.0.1: Website prohibits the download"}));
}

TEST(FtpRetrieval, PortCommandNamesTheAddressTheServerSees)
{
    const Outcome outcome = RunConversation(Serving());
    // The server listens on 127.0.0.1 and sees the client there, whatever the machine's own host
    // entry says (Debian's commonly names 127.0.1.1).
    EXPECT_NE(outcome.commands.find("port 127,0,0,1,"), std::string::npos) << outcome.commands;
    EXPECT_EQ(outcome.commands.find("port 127,0,1,1,"), std::string::npos) << outcome.commands;
}

TEST(FtpRetrieval, DataConnectionFromAnotherAddressIsRefused)
{
    // The file's data connection comes from 127.0.0.9 first: a stranger's.
    ScriptedServer server(Serving({{"RETR",
        {ScriptStep::Send("150 sending\r\n"), ScriptStep::DataConnect("127.0.0.9"),
            ScriptStep::DataSend("forged"), ScriptStep::DataClose(), ScriptStep::DataConnect(),
            ScriptStep::DataSend(kBody), ScriptStep::DataClose(),
            ScriptStep::Send("226 sent\r\n")}}}));
    WorkerHarness harness;
    FtpJob(harness, server.Address(), server.Port(), "/f.bin", FtpMode::ActiveOnly).Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.Downloaded(), kBody);
}

TEST(FtpRetrieval, CancelIsActedOnWhileTheServerAnswersWithinAWaitSlice)
{
    // Every reply comes 40 ms after its command, inside one slice of the program's own length;
    // the retrieve would end the job for good.
    ScriptCheckpoint greeted;
    FtpResponder responder =
        Serving({{FtpReply::kGreeting, {ScriptStep::Send("220 ready\r\n"), greeted.Step()}},
            {"RETR", "550 No such file\r\n"}});
    responder.pause = 40ms;
    ScriptedServer server(responder);
    WorkerHarness harness;
    harness.m_environment.timings.waitSlice = WorkerTimings().waitSlice;
    harness.m_environment.timings.inactivityLimit = 60s;
    FtpJob(harness, server.Address(), server.Port());
    SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
    std::thread worker = harness.Start();
    const bool reached = greeted.AwaitPassed();
    scheduler.Cancel();
    worker.join();
    ASSERT_TRUE(reached) << "the server never sent the greeting";

    EXPECT_EQ(harness.Lines(), (std::vector<std::string> {kLocating, kDownloadCanceled}));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    EXPECT_EQ(g_bCancelRequest, 0);
    EXPECT_EQ(server.Received().find("retr"), std::string::npos) << server.Received();
}

// bytes sent one at a time, ScriptStep::kChunkPause apart.
ScriptStep Trickle(const std::string &bytes)
{
    std::vector<std::string> pieces;
    for (const char c : bytes)
        pieces.emplace_back(1, c);
    return ScriptStep::SendApart(pieces);
}

// A plain server whose every reply comes 100 ms after its command.
FtpResponder SlowReplies()
{
    FtpResponder responder = Serving();
    responder.pause = 100ms;
    return responder;
}

struct SlowDialogueCase
{
    const char *name;
    FtpResponder responder;
    const char *failure;
};

const SlowDialogueCase kSlowDialogueCases[] = {
    {"a trickled greeting",
        Serving({{FtpReply::kGreeting,
            {Trickle("220-" + std::string(40, 'w') + "\r\n220 ready\r\n")}}}),
        "Website is not responding"},
    {"replies 100 ms apart", SlowReplies(), kProblem},
};

class FtpDialogueBound : public testing::TestWithParam<SlowDialogueCase>
{
};

TEST_P(FtpDialogueBound, TheDialogueIsBoundFromSocketStartUp)
{
    // Each byte, or each reply, comes well inside the limit; the dialogue as a whole does not.
    const auto &[name, responder, failure] = GetParam();
    ScriptedServer server(responder);
    WorkerHarness harness;
    harness.m_environment.timings.waitSlice = WorkerTimings().waitSlice;
    harness.m_environment.timings.inactivityLimit = 500ms;
    FtpJob(harness, server.Address(), server.Port()).Run();
    EXPECT_EQ(
        harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(failure)}));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
}

TEST(FtpRetrieval, ARetryAfterACutRestartsWhereThePartFileEndsOrStartsAfresh)
{
    const struct
    {
        const char *restReply;
        std::string secondFile; // what the retry's retrieve sends
        std::string file; // the download in the end
        bool resumed;
    } cases[] = {
        {"350 Restarting at 17.\r\n", "and the rest", kBody + "and the rest", true},
        {"502 Command not implemented.\r\n", kBody, kBody, false},
        {"501 Bad argument.\r\n", kBody, kBody, false},
    };
    for (const auto &[restReply, secondFile, file, resumed] : cases) {
        SCOPED_TRACE(restReply);
        const FtpResponder cut = Serving({{"RETR",
            FtpResponder::Transfer(
                "150 sending\r\n", kBody, "426 Connection closed; transfer aborted.\r\n")}});
        FtpResponder retry = Serving({{"REST", restReply}});
        retry.file = secondFile;
        ScriptedServer server(std::vector<ScriptedServer::Script> {
            {ScriptStep::AnswerFtp(cut)}, {ScriptStep::AnswerFtp(retry)}});
        WorkerHarness harness;
        harness.m_environment.timings.inactivityLimit = 600ms;
        FtpJob(harness, server.Address(), server.Port());
        harness.Run();
        ASSERT_EQ(harness.Partial(), kBody);
        harness.m_job.m_bAttemptFailed = 0;
        harness.Run();

        EXPECT_EQ(harness.m_job.m_bAttemptFailed, 0);
        EXPECT_EQ(harness.Kept(), file);
        EXPECT_EQ(harness.m_job.m_nBytesReceived, static_cast<std::int64_t>(file.size()));
        EXPECT_EQ(harness.Lines().size(), resumed ? 4u : 3u);
        EXPECT_EQ(server.Received(0).find("rest"), std::string::npos) << "a first attempt as ever";
        EXPECT_NE(server.Received(1).find("\r\nrest 17\r\nretr /f.bin\r\n"), std::string::npos)
            << server.Received(1);
    }
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpDialogueBound, testing::ValuesIn(kSlowDialogueCases),
    [](const auto &row) { return CaseName(row.param.name); });

struct ClosingCase
{
    const char *closing;
    const char *failure;
};

const ClosingCase kClosingCases[] = {
    {"426 Connection closed; transfer aborted.\r\n", kRejected},
    {"451 Requested action aborted: local error in processing.\r\n", kRejected},
    {"552 Exceeded storage allocation.\r\n", kProhibits},
    {"226-Transfer complete.\r\n226 Bye for now.\r\n", nullptr},
    {"250 Requested file action okay, completed.\r\n", nullptr},
};

class FtpClosingReply : public testing::TestWithParam<ClosingCase>
{
};

TEST_P(FtpClosingReply, ClosingReplyInThe400sOr500sFailsTheAttemptRetryably)
{
    const auto &[closing, failure] = GetParam();
    const Outcome outcome = RunConversation(
        Serving({{"RETR", FtpResponder::Transfer("150 sending\r\n", kBody, closing)}}));
    std::vector<std::string> expected {kLocating};
    if (failure)
        expected.push_back(std::string("f.bin from 127.0.0.1: ") + failure);
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_EQ(outcome.failed, failure != nullptr);
    EXPECT_FALSE(outcome.final);
    EXPECT_EQ(outcome.file, kBody) << "what arrived stays";
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpClosingReply, testing::ValuesIn(kClosingCases),
    [](const auto &row) { return CaseName(row.param.closing); });

// The conversation up to the preliminary reply of the name list or the retrieve, then, instead
// of a data connection, `reply` on the control connection.
FtpResponder ReplyInsteadOfTheConnection(bool nameList, const std::string &reply)
{
    return Serving({{nameList ? "NLST" : "RETR",
        {ScriptStep::Send(nameList ? "150 listing\r\n" : "150 sending\r\n"),
            ScriptStep::Pause(50ms), ScriptStep::Send(reply), ScriptStep::StaySilent()}}});
}

struct InPlaceCase
{
    const char *name;
    bool nameList;
    const char *reply;
    const char *failure;
    bool final;
};

const InPlaceCase kInPlaceCases[] = {
    {"retrieve, 425", false, "425 Failed to establish connection.\r\n", kRejected, false},
    {"retrieve, another preliminary reply, then 425", false,
        "125 Data connection already open.\r\n425 Failed to establish connection.\r\n", kRejected,
        false},
    {"retrieve, 550", false, "550 Permission denied.\r\n", kProhibits, true},
    {"retrieve, 226 and no connection", false, "226 Transfer complete.\r\n", kProblem, false},
    {"name list, 425", true, "425 Failed to establish connection.\r\n", kRejected, false},
};

class FtpReplyInPlaceOfData : public testing::TestWithParam<InPlaceCase>
{
};

TEST_P(FtpReplyInPlaceOfData, AReplyInPlaceOfTheDataConnectionEndsTheWait)
{
    const auto &[name, nameList, reply, failure, final] = GetParam();
    ScriptedServer server(ReplyInsteadOfTheConnection(nameList, reply));
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 5s; // only the reply can end it sooner
    // The wait for the server's connection to the listener, watching the control connection.
    FtpJob(harness, server.Address(), server.Port(), "/f.bin", FtpMode::ActiveOnly).Run();
    EXPECT_EQ(
        harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(failure)}));
    EXPECT_EQ(harness.m_job.m_bNoRetry, final ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpReplyInPlaceOfData, testing::ValuesIn(kInPlaceCases),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(FtpRetrieval, MissingClosingReplyIsWaitedForBriefly)
{
    FtpResponder responder = Serving({{"RETR", WithoutTheClosingReply()}});
    responder.size = kBody.size();
    ScriptedServer server(responder);
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 30s;
    harness.m_environment.timings.closingReplyWait = 200ms;
    FtpJob(harness, server.Address(), server.Port());
    const auto started = std::chrono::steady_clock::now();
    harness.Run();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "not the inactivity limit";
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_bRunning, 0);
    EXPECT_EQ(harness.Downloaded(), kBody);
    EXPECT_TRUE(server.Received().ends_with("quit\r\n")) << server.Received();
}

TEST(FtpRetrieval, AddressWithAPortConnectsToThatPort)
{
    ScriptedServer server(Serving());
    WorkerHarness harness;
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    harness.SetAddress("ftp://" + host + "/f.bin");
    ASSERT_EQ(harness.m_job.m_strHost, host) << "the host keeps its port";
    ASSERT_EQ(harness.m_job.m_nPort, 21);
    harness.Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.Downloaded(), kBody);

    WorkerHarness pastTheRange;
    pastTheRange.SetAddress("ftp://127.0.0.1:99999/f.bin");
    pastTheRange.Run();
    EXPECT_EQ(pastTheRange.Lines(),
        (std::vector<std::string> {
            kLocating, pastTheRange.FailureLine("Website is not responding")}));
}

TEST(FtpRetrieval, FromVsftpdOnPort21NamedOrNot)
{
    const std::string address = FindFreeLoopbackAddress(21);
    if (address.empty())
        GTEST_SKIP() << "no loopback address has port 21 free";
    if (const std::string why = VsftpdServer::Unavailable(address, 21); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd(address, 21);
    WriteTestFile(vsftpd.RootDir() / "f.bin", 50'000, 23);
    for (const std::string &host : {address, address + ":21"}) {
        SCOPED_TRACE(host);
        WorkerHarness harness;
        harness.SetAddress("ftp://" + host + "/f.bin");
        harness.Run();
        EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
        EXPECT_EQ(FileDifference(vsftpd.RootDir() / "f.bin", harness.DownloadPath()), "");
    }
}

TEST(FtpRetrieval, FromVsftpdWithALongBanner)
{
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    // "220 ", the banner and CR LF: 256 and 511 bytes, so that a receive of 255 bytes ends
    // between the CR and the LF.
    for (const std::size_t length : {250u, 505u}) {
        SCOPED_TRACE(length);
        VsftpdServer vsftpd("127.0.0.1", 0, std::string(length, 'b'));
        WriteTestFile(vsftpd.RootDir() / "f.bin", 30'000, 24);
        WorkerHarness harness;
        FtpJob(harness, vsftpd.Address(), vsftpd.Port()).Run();
        EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
        EXPECT_EQ(FileDifference(vsftpd.RootDir() / "f.bin", harness.DownloadPath()), "");
    }
}

void ExpectRealServerDownload(
    const std::filesystem::path &root, const std::string &address, int port)
{
    WriteTestFile(root / "large.bin", kLargeTestFileSize, 21);
    WriteTestFile(root / "my file.bin", 70'000, 22);
    WriteTestFile(root / "file with spaces \u00fc.bin", 30'000, 27);
    const struct
    {
        const char *name;
        const char *path; // in the address
    } files[] = {
        {"large.bin", "/large.bin"},
        {"my file.bin", "/my file.bin"},
        // As a browser hands the address over.
        {"file with spaces \u00fc.bin", "/file%20with%20spaces%20%C3%BC.bin"},
    };
    for (const auto &[name, path] : files) {
        SCOPED_TRACE(name);
        WorkerHarness harness;
        FtpJob(harness, address, port, path).Run();
        ASSERT_EQ(harness.m_job.m_strFileName, name);
        EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
        EXPECT_EQ(FileDifference(root / name, harness.DownloadPath()), "");
        EXPECT_EQ(harness.m_job.m_nBytesReceived,
            static_cast<std::int64_t>(std::filesystem::file_size(root / name)));
    }
    WorkerHarness missing;
    FtpJob(missing, address, port, "/missing.bin").Run();
    EXPECT_EQ(
        missing.Lines(), (std::vector<std::string> {kLocating, missing.FailureLine(kProhibits)}));
    EXPECT_EQ(missing.m_job.m_bNoRetry, 1);
}

TEST(FtpRetrieval, FromVsftpd)
{
    if (const std::string why = VsftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd;
    ExpectRealServerDownload(vsftpd.RootDir(), vsftpd.Address(), vsftpd.Port());
}

TEST(FtpRetrieval, FromPyftpdlib)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibServer pyftpdlib;
    ExpectRealServerDownload(pyftpdlib.RootDir(), pyftpdlib.Address(), pyftpdlib.Port());
}

// pure-ftpd names a size only in kbytes, and answers a name list of a missing file with 550.
TEST(FtpRetrieval, FromPureFtpd)
{
    if (const std::string why = PureFtpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PureFtpdServer pureFtpd;
    ExpectRealServerDownload(pureFtpd.RootDir(), pureFtpd.Address(), pureFtpd.Port());
}

// proftpd answers a name list of a missing file with 450, and its retrieve with 550.
TEST(FtpRetrieval, FromProftpd)
{
    if (const std::string why = ProftpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    ProftpdServer proftpd;
    ExpectRealServerDownload(proftpd.RootDir(), proftpd.Address(), proftpd.Port());
}

// A slowed server that names no count in its preliminary reply dies once part of the file has
// come: both connections close with no closing reply. The size it gave says the file is cut.
template<typename Server> void ExpectDeathInTheMiddleOfTheFileToFail(Server &server)
{
    constexpr std::size_t kSize = std::size_t {2} * 1024 * 1024;
    constexpr std::int64_t kSome = std::int64_t {128} * 1024;
    WriteTestFile(server.RootDir() / "f.bin", kSize, 26);
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 10s;
    FtpJob(harness, server.Address(), server.Port());
    std::thread worker = harness.Start();
    for (int i = 0; i < 1000 && harness.m_job.m_nBytesReceived < kSome; ++i)
        std::this_thread::sleep_for(10ms);
    const std::int64_t before = harness.m_job.m_nBytesReceived;
    server.Die();
    worker.join();
    ASSERT_GE(before, kSome) << "the file never began to come";

    EXPECT_EQ(harness.Lines(),
        (std::vector<std::string> {
            kLocating, harness.FailureLine("Did not receive data from server")}));
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, 1);
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    EXPECT_FALSE(std::filesystem::exists(harness.DownloadPath()));
    const std::string kept = harness.Partial();
    EXPECT_GE(kept.size(), static_cast<std::size_t>(before));
    EXPECT_LT(kept.size(), kSize);
    EXPECT_EQ(kept, ReadFileText(server.RootDir() / "f.bin").substr(0, kept.size()));
    EXPECT_EQ(harness.m_job.m_resume.partFile.size, kept.size()) << "kept for the retry";
}

TEST(FtpRetrieval, FromPureFtpdThatDiesInTheMiddleOfTheFile)
{
    if (const std::string why = PureFtpdServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PureFtpdServer pureFtpd(512);
    ExpectDeathInTheMiddleOfTheFileToFail(pureFtpd);
}

TEST(FtpRetrieval, FromPyftpdlibThatDiesInTheMiddleOfTheFile)
{
    if (const std::string why = PyftpdlibServer::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    PyftpdlibServer pyftpdlib(
        "127.0.0.1", 0, PyftpdlibServer::Throttle {std::uint64_t {512} * 1024});
    ExpectDeathInTheMiddleOfTheFileToFail(pyftpdlib);
}

// Passive mode.

TEST(FtpRetrieval, PassiveModeAsksForEachDataConnectionWithEpsv)
{
    const Outcome outcome = RunConversation(Serving(), FtpMode::Passive);
    ASSERT_EQ(outcome.lines, std::vector<std::string> {kLocating});
    EXPECT_EQ(outcome.file, kBody);
    EXPECT_EQ(outcome.commands,
        "user anonymous\r\npass visit@\r\ntype A\r\nEPSV\r\nNLST /f.bin\r\ntype I\r\n"
        "SIZE /f.bin\r\nEPSV\r\nretr /f.bin\r\nquit\r\n");
}

struct PassiveCase
{
    const char *name;
    std::vector<FtpReply> replies;
    const char *failure; // nullptr: the file arrives
    // The commands from the first data command's preparation to the retrieve, when the file
    // arrives.
    const char *commands;
};

const PassiveCase kPassiveCases[] = {
    {"EPSV refused, PASV taken", {{"EPSV", "500 EPSV not understood\r\n"}}, nullptr,
        "EPSV\r\nPASV\r\nNLST /f.bin\r\ntype I\r\nSIZE /f.bin\r\nEPSV\r\nPASV\r\nretr /f.bin\r\n"},
    {"EPSV 502, PASV taken", {{"EPSV", "502 Command not implemented.\r\n"}}, nullptr,
        "EPSV\r\nPASV\r\nNLST /f.bin\r\ntype I\r\nSIZE /f.bin\r\nEPSV\r\nPASV\r\nretr /f.bin\r\n"},
    // A server behind a router names its private address: the client connects to the address
    // it reached the server at, never to the one named (192.0.2.7 does not answer).
    {"a 227 naming a foreign address",
        {{"EPSV", "500 no\r\n"}, {"PASV", "227 Entering Passive Mode (192,0,2,7,{p1},{p2})\r\n"}},
        nullptr,
        "EPSV\r\nPASV\r\nNLST /f.bin\r\ntype I\r\nSIZE /f.bin\r\nEPSV\r\nPASV\r\nretr /f.bin\r\n"},
    // Neither passive command: active mode for the rest of the session, and no failure.
    {"both refused: active mode", {{"EPSV", "500 no\r\n"}, {"PASV", "550 Permission denied.\r\n"}},
        nullptr, "EPSV\r\nPASV\r\nport 127,0,0,1,"},
    {"EPSV 421", {{"EPSV", "421 Service not available\r\n"}},
        "Website rejected the download request at this time", nullptr},
    {"PASV 425 after EPSV 500", {{"EPSV", "500 no\r\n"}, {"PASV", "425 Can't open\r\n"}},
        "Website rejected the download request at this time", nullptr},
    {"EPSV with no port", {{"EPSV", "229 Entering Extended Passive Mode\r\n"}},
        "Problem detected at Website", nullptr},
    {"PASV with no port", {{"EPSV", "500 no\r\n"}, {"PASV", "227 (1,2,3)\r\n"}},
        "Problem detected at Website", nullptr},
    {"retrieve 425", {{"RETR", "425 Can't open data connection.\r\n"}},
        "Website rejected the download request at this time", nullptr},
};

class FtpPassiveReplies : public testing::TestWithParam<PassiveCase>
{
};

TEST_P(FtpPassiveReplies, PassiveRepliesAreClassifiedAndNeverFollowAnotherAddress)
{
    const PassiveCase &testCase = GetParam();
    const Outcome outcome = RunConversation(Serving(testCase.replies), FtpMode::Passive);
    std::vector<std::string> expected {kLocating};
    if (testCase.failure)
        expected.push_back(std::string("f.bin from 127.0.0.1: ") + testCase.failure);
    EXPECT_EQ(outcome.lines, expected);
    EXPECT_FALSE(outcome.final);
    if (!testCase.failure) {
        EXPECT_EQ(outcome.file, kBody);
        EXPECT_NE(outcome.commands.find(testCase.commands), std::string::npos) << outcome.commands;
    }
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpPassiveReplies, testing::ValuesIn(kPassiveCases),
    [](const auto &row) { return CaseName(row.param.name); });

// The commands vsftpd logged, in the order they came ("EPSV", "PORT 127,0,0,1,4,1").
std::vector<std::string> LoggedCommands(const VsftpdServer &vsftpd)
{
    std::ifstream log(vsftpd.Log());
    std::vector<std::string> commands;
    const std::regex command(R"re(FTP command: Client "[^"]*", "([^"]*)")re");
    for (std::string line; std::getline(log, line);) {
        std::smatch match;
        if (std::regex_search(line, match, command))
            commands.push_back(match[1].str());
    }
    return commands;
}

bool LoggedVerb(const std::vector<std::string> &commands, const std::string &verb)
{
    return std::any_of(commands.begin(), commands.end(), [&](std::string command) {
        std::transform(command.begin(), command.end(), command.begin(),
            [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return command.rfind(verb, 0) == 0;
    });
}

struct VsftpdModeCase
{
    const char *name;
    const char *address;
    VsftpdServer::DataModes modes;
    FtpMode mode;
    std::vector<std::string> verbs; // the data-connection commands the server saw
    std::vector<std::string> absent; // and those it never saw
};

const VsftpdModeCase kVsftpdModeCases[] = {
    {"passive only", "127.0.0.1", VsftpdServer::DataModes::PassiveOnly, FtpMode::Passive, {"EPSV"},
        {"PORT", "PASV", "EPRT"}},
    {"no passive mode: active fallback", "127.0.0.1", VsftpdServer::DataModes::ActiveOnly,
        FtpMode::Passive, {"EPSV", "PASV", "PORT"}, {"EPRT"}},
    {"the setting: active only", "127.0.0.1", VsftpdServer::DataModes::Both, FtpMode::ActiveOnly,
        {"PORT"}, {"EPSV", "PASV", "EPRT"}},
    {"IPv6, passive", "::1", VsftpdServer::DataModes::Both, FtpMode::Passive, {"EPSV"},
        {"PORT", "PASV", "EPRT"}},
    {"IPv6, active", "::1", VsftpdServer::DataModes::Both, FtpMode::ActiveOnly, {"EPRT"},
        {"PORT", "EPSV", "PASV"}},
};

class FtpVsftpdModes : public testing::TestWithParam<VsftpdModeCase>
{
};

TEST_P(FtpVsftpdModes, VsftpdSendsTheFileInEachMode)
{
    const VsftpdModeCase &testCase = GetParam();
    if (testCase.address == std::string("::1")) {
        if (const std::string why = Ipv6Unavailable(); !why.empty())
            GTEST_SKIP() << why;
    }
    if (const std::string why = VsftpdServer::Unavailable(testCase.address); !why.empty())
        GTEST_SKIP() << why;
    VsftpdServer vsftpd(testCase.address, 0, {}, testCase.modes);
    WriteTestFile(vsftpd.RootDir() / "f.bin", 200'000, 25);
    WorkerHarness harness;
    FtpJob(harness, vsftpd.Address(), vsftpd.Port(), "/f.bin", testCase.mode).Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(FileDifference(vsftpd.RootDir() / "f.bin", harness.DownloadPath()), "");
    const std::vector<std::string> commands = LoggedCommands(vsftpd);
    for (const std::string &verb : testCase.verbs)
        EXPECT_TRUE(LoggedVerb(commands, verb)) << verb << " missing";
    for (const std::string &verb : testCase.absent)
        EXPECT_FALSE(LoggedVerb(commands, verb)) << verb << " sent";
}

INSTANTIATE_TEST_SUITE_P(FtpRetrieval, FtpVsftpdModes, testing::ValuesIn(kVsftpdModeCases),
    [](const auto &row) { return CaseName(row.param.name); });

} // namespace
