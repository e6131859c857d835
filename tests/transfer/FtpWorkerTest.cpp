#include "AttemptState.h"
#include "Loopback.h"
#include "PyftpdlibServer.h"
#include "ScriptedServer.h"
#include "TestFiles.h"
#include "VsftpdServer.h"
#include "WorkerHarness.h"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string kBody = std::string("ftp\0body\r\n\r\nbytes", 17);

// One step of an FTP conversation: read one command, answer it.
ScriptedServer::Script Answer(const std::string &reply)
{
    return {ScriptStep::ReadLine(), ScriptStep::Send(reply)};
}

// A data transfer after a preliminary reply: connect back to the latest port command, send,
// close, then the closing reply.
ScriptedServer::Script Transfer(
    const std::string &preliminary, const std::string &data, const std::string &closing)
{
    return {ScriptStep::ReadLine(), ScriptStep::Send(preliminary), ScriptStep::DataConnect(),
        ScriptStep::DataSend(data), ScriptStep::DataClose(), ScriptStep::Send(closing)};
}

struct Conversation
{
    std::string greeting = "220 ready\r\n";
    std::string user = "331 send password\r\n";
    std::string pass = "230 logged in\r\n";
    std::string typeA = "200 type A\r\n";
    std::string port = "200 port ok\r\n";
    std::string nameList = "150 listing\r\n"; // with a listing on a data connection when 1xx
    std::string nameListEnd = "226 listed\r\n";
    std::string typeI = "200 type I\r\n";
    std::string secondPort = "200 port ok\r\n";
    std::string rest; // the reply to a restart before the retrieve; empty: none is sent
    std::string retrieve = "150 sending\r\n"; // with the file on a data connection when 1xx
    std::string file = kBody;
    std::string retrieveEnd = "226 sent\r\n";

    // The server's side, up to the reply at which the client must stop.
    ScriptedServer::Script Script() const
    {
        ScriptedServer::Script script {ScriptStep::Send(greeting)};
        const auto add = [&](const ScriptedServer::Script &steps) {
            script.insert(script.end(), steps.begin(), steps.end());
        };
        const auto goesOn = [](const std::string &reply, char first) { return reply[0] == first; };
        if (!goesOn(greeting, '2'))
            return script;
        add(Answer(user));
        if (user[0] == '3' && user.substr(0, 3) != "332") {
            add(Answer(pass));
            if (!goesOn(pass, '2'))
                return script;
        } else if (!goesOn(user, '2')) {
            return script;
        }
        for (const std::string *reply : {&typeA, &port}) {
            add(Answer(*reply));
            if (!goesOn(*reply, '2'))
                return script;
        }
        if (nameList[0] == '1')
            add(Transfer(nameList, "f.bin\r\n", nameListEnd));
        else
            add(Answer(nameList));
        if (nameList[0] != '1' && nameList[0] != '2' && nameList[0] != '5')
            return script;
        for (const std::string *reply : {&typeI, &secondPort}) {
            add(Answer(*reply));
            if (!goesOn(*reply, '2'))
                return script;
        }
        if (!rest.empty())
            add(Answer(rest));
        if (retrieve[0] == '1')
            add(Transfer(retrieve, file, retrieveEnd));
        else
            add(Answer(retrieve));
        add(Answer("221 bye\r\n"));
        return script;
    }
};

WorkerHarness &FtpJob(WorkerHarness &harness, const std::string &address, int port,
    const std::string &path = "/f.bin")
{
    harness.SetAddress("ftp://" + address + path);
    harness.m_job.m_nPort = port;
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

Outcome RunConversation(const Conversation &conversation)
{
    ScriptedServer server(conversation.Script());
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    FtpJob(harness, server.Address(), server.Port());
    harness.Run();
    return {harness.Lines(), harness.m_job.m_bAttemptFailed == 1, harness.m_job.m_bNoRetry == 1,
        harness.Kept(), server.Received()};
}

enum class Stage { Greeting, User, Pass, TypeA, Port, NameList, TypeI, SecondPort, Retrieve };

struct ClassCase
{
    Stage stage;
    const char *reply;
    const char *failure; // nullptr: the download goes on to the end
    bool final;
};

constexpr const char *kRejected = "Website rejected the download request at this time";
constexpr const char *kProhibits = "Website prohibits the download";
constexpr const char *kProblem = "Problem detected at Website";
constexpr const char *kHaving = "Website is having problems";

const ClassCase kClassCases[] = {
    {Stage::Greeting, "120 wait\r\n", "Website is busy", false},
    {Stage::Greeting, "220 ready\r\n", nullptr, false},
    {Stage::Greeting, "320 odd\r\n", kHaving, false},
    {Stage::Greeting, "421 full\r\n", "Problem starting new session on Website", false},
    {Stage::Greeting, "520 no\r\n", kHaving, false},
    {Stage::Greeting, "620 odd\r\n", kHaving, false},
    {Stage::Greeting, "abc no number\r\n", kHaving, false},
    {Stage::User, "150 odd\r\n", kRejected, false},
    {Stage::User, "230 no password needed\r\n", nullptr, false},
    {Stage::User, "331 password\r\n", nullptr, false},
    {Stage::User, "332 account needed\r\n", kRejected, true},
    {Stage::User, "421 later\r\n", kRejected, false},
    {Stage::User, "530 not here\r\n", kProhibits, true},
    {Stage::User, "999 odd\r\n", kRejected, false},
    {Stage::Pass, "150 odd\r\n", kRejected, false},
    {Stage::Pass, "332 account\r\n", kProhibits, true},
    {Stage::Pass, "421 later\r\n", kRejected, false},
    {Stage::Pass, "530 wrong\r\n", kProhibits, true},
    {Stage::Pass, "000 odd\r\n", kRejected, false},
    {Stage::TypeA, "150 odd\r\n", kRejected, false},
    {Stage::TypeA, "350 odd\r\n", kRejected, false},
    {Stage::TypeA, "421 later\r\n", kRejected, false},
    {Stage::TypeA, "504 no\r\n", kProhibits, true},
    {Stage::TypeA, "700 odd\r\n", kRejected, false},
    {Stage::Port, "150 odd\r\n", kRejected, false},
    {Stage::Port, "350 odd\r\n", kRejected, false},
    {Stage::Port, "425 later\r\n", kRejected, false},
    {Stage::Port, "500 Illegal PORT command.\r\n", kProhibits, true},
    {Stage::NameList, "226 nothing to list\r\n", nullptr, false},
    {Stage::NameList, "350 odd\r\n", kRejected, false},
    {Stage::NameList, "450 busy\r\n", kRejected, false},
    // Some servers refuse to list a plain file yet serve it: the retrieve decides.
    {Stage::NameList, "550 Can't check for file existence\r\n", nullptr, false},
    {Stage::NameList, "800 odd\r\n", kRejected, false},
    {Stage::TypeI, "150 odd\r\n", kRejected, false},
    {Stage::TypeI, "350 odd\r\n", kRejected, false},
    {Stage::TypeI, "421 later\r\n", kRejected, false},
    {Stage::TypeI, "504 no\r\n", kProhibits, true},
    {Stage::SecondPort, "350 odd\r\n", kRejected, false},
    {Stage::SecondPort, "500 Illegal PORT command.\r\n", kProhibits, true},
    {Stage::Retrieve, "125 sending\r\n", nullptr, false},
    {Stage::Retrieve, "226 done already\r\n", kProblem, false},
    {Stage::Retrieve, "350 odd\r\n", kRejected, false},
    {Stage::Retrieve, "425 no data connection\r\n", kRejected, false},
    {Stage::Retrieve, "550 No such file\r\n", kProhibits, true},
    {Stage::Retrieve, "999 odd\r\n", kRejected, false},
};

TEST(FtpRetrieval, EveryReplyIsClassifiedByWhatItAnswers)
{
    for (const ClassCase &testCase : kClassCases) {
        SCOPED_TRACE(testCase.reply);
        SCOPED_TRACE(static_cast<int>(testCase.stage));
        Conversation conversation;
        std::string *replies[] = {&conversation.greeting, &conversation.user, &conversation.pass,
            &conversation.typeA, &conversation.port, &conversation.nameList, &conversation.typeI,
            &conversation.secondPort, &conversation.retrieve};
        *replies[static_cast<int>(testCase.stage)] = testCase.reply;
        const Outcome outcome = RunConversation(conversation);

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
}

TEST(FtpRetrieval, SendsExactlyTheCommandsOfAnAnonymousActiveRetrieval)
{
    const Outcome outcome = RunConversation(Conversation());
    ASSERT_EQ(outcome.lines, std::vector<std::string> {kLocating});
    const std::regex expected("user anonymous\r\npass visit@\r\ntype A\r\n"
                              "port 127,0,0,1,(\\d+),(\\d+)\r\nNLST /f.bin\r\ntype I\r\n"
                              "port 127,0,0,1,(\\d+),(\\d+)\r\nretr /f.bin\r\nquit\r\n");
    std::smatch ports;
    ASSERT_TRUE(std::regex_match(outcome.commands, ports, expected)) << outcome.commands;
    // The name list ended with 226, so the file comes on a new listener.
    EXPECT_NE(ports[1].str() + "," + ports[2].str(), ports[3].str() + "," + ports[4].str());
}

TEST(FtpRetrieval, PasswordIsSkippedWhenTheUserCommandIsEnough)
{
    Conversation conversation;
    conversation.user = "230 welcome\r\n";
    const Outcome outcome = RunConversation(conversation);
    EXPECT_EQ(outcome.file, kBody);
    EXPECT_EQ(outcome.commands.find("pass "), std::string::npos) << outcome.commands;
}

TEST(FtpRetrieval, NameListEndingWith250KeepsTheListener)
{
    Conversation conversation;
    conversation.nameListEnd = "250 listed\r\n";
    const Outcome outcome = RunConversation(conversation);
    EXPECT_EQ(outcome.file, kBody);
    const std::regex ports("[^]*port ([\\d,]+)\r\n[^]*port ([\\d,]+)\r\n[^]*");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(outcome.commands, match, ports)) << outcome.commands;
    EXPECT_EQ(match[1].str(), match[2].str());
}

TEST(FtpRetrieval, ReplyArrivingRightBehindAnotherIsNotLost)
{
    ScriptedServer::Script script = Conversation().Script();
    // The name list's preliminary and closing replies come in one chunk, before the listing.
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i].action == ScriptStep::Action::Send && script[i].text == "150 listing\r\n") {
            script[i] = ScriptStep::Send("150 listing\r\n226 listed\r\n");
            script.erase(script.begin() + static_cast<long>(i) + 4); // the later closing reply
            break;
        }
    }
    ScriptedServer server(script);
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    FtpJob(harness, server.Address(), server.Port()).Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.Downloaded(), kBody);
}

TEST(FtpRetrieval, NameListWithoutAListingNeverTouchesTheListener)
{
    for (const char *reply : {"550 Can't check for file existence\r\n", "200 fine\r\n"}) {
        SCOPED_TRACE(reply);
        Conversation conversation;
        conversation.nameList = reply;
        const Outcome outcome = RunConversation(conversation);
        EXPECT_EQ(outcome.lines, std::vector<std::string> {kLocating});
        EXPECT_EQ(outcome.file, kBody);
    }
}

TEST(FtpRetrieval, FailedListingConnectionCountsAs400)
{
    // The listing is announced, but no data connection ever comes.
    ScriptedServer::Script script {ScriptStep::Send("220 ready\r\n")};
    for (const char *reply : {"331 pw\r\n", "230 in\r\n", "200 A\r\n", "200 port\r\n"}) {
        const auto steps = Answer(reply);
        script.insert(script.end(), steps.begin(), steps.end());
    }
    script.push_back(ScriptStep::ReadLine());
    script.push_back(ScriptStep::Send("150 listing\r\n"));
    script.push_back(ScriptStep::StaySilent());
    ScriptedServer server(script);
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 600ms;
    FtpJob(harness, server.Address(), server.Port()).Run();
    EXPECT_EQ(
        harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(kRejected)}));
    EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
}

TEST(FtpReplyReader, RepliesInPiecesAreReadWhole)
{
    const struct
    {
        const char *name;
        std::vector<std::string> greeting;
        const char *failure;
    } cases[] = {
        {"multi-line greeting in one chunk", {"220-Welcome\r\n220-to the test\r\n220 ready\r\n"},
            nullptr},
        {"multi-line greeting across chunks",
            {"220-Welcome\r\n", "220-to the", " test\r\n220", " ready\r\n"}, nullptr},
        {"split right after the marker", {"220 ", "ready\r\n"}, nullptr},
        {"marker inside a long first chunk",
            {std::string("220-") + std::string(300, 'w') + "\r\n220 ready\r\n"}, nullptr},
        {"server closes in the middle of the reply", {"220-Welcome\r\n"},
            "Website is not responding"},
        {"reply never completes", {"220-Welcome\r\n"}, "Website is not responding"},
    };
    for (const auto &[name, greeting, failure] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer::Script script {ScriptStep::SendApart(greeting)};
        if (failure && std::string(name) == "reply never completes") {
            script.push_back(ScriptStep::StaySilent());
        } else if (!failure) {
            Conversation rest;
            ScriptedServer::Script tail = rest.Script();
            script.insert(script.end(), tail.begin() + 1, tail.end());
        }
        ScriptedServer server(script);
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
}

TEST(FtpRetrieval, MissingClosingReplyStillEndsAsASuccessfulDownload)
{
    Conversation conversation;
    ScriptedServer::Script script = conversation.Script();
    // Drop the closing reply of the file transfer and what follows: the server goes silent.
    while (script.back().action != ScriptStep::Action::DataClose)
        script.pop_back();
    script.push_back(ScriptStep::StaySilent());
    ScriptedServer server(script);
    WorkerHarness harness;
    harness.m_environment.timings.inactivityLimit = 500ms;
    FtpJob(harness, server.Address(), server.Port()).Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_bRunning, 0);
    EXPECT_EQ(harness.Downloaded(), kBody);
}

TEST(FtpRetrieval, TransferCutShortByACancelSendsNoQuit)
{
    // The file comes in two parts. The server tells the test once the first part is out and holds
    // the second back until the job has been cancelled, so the cancel falls between the two.
    std::promise<void> firstPartSent;
    std::future<void> firstPartOut = firstPartSent.get_future();
    std::latch cancelled(1);
    ScriptedServer::Script script = Conversation().Script();
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i].action == ScriptStep::Action::DataSend && script[i].text == kBody) {
            script[i] = ScriptStep::DataSend("first part");
            const ScriptStep meetTheTest = ScriptStep::Call([&] {
                firstPartSent.set_value();
                cancelled.wait();
            });
            script.insert(script.begin() + static_cast<long>(i) + 1,
                {meetTheTest, ScriptStep::DataSend("second part")});
            break;
        }
    }
    ScriptedServer server(script);
    WorkerHarness harness;
    FtpJob(harness, server.Address(), server.Port());
    std::thread worker = harness.Start();
    // Bounded, so that a worker that never gets so far fails the test instead of hanging it.
    const bool sent = firstPartOut.wait_for(10s) == std::future_status::ready;
    harness.m_job.m_bCancelled = 1; // seen after the next chunk
    cancelled.count_down();
    worker.join();
    ASSERT_TRUE(sent) << "the server never sent the first part";

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.m_job.m_nBytesReceived, 0);
    EXPECT_EQ(g_pDownloadFile.load(), nullptr);
    const std::string commands = server.Received();
    EXPECT_TRUE(commands.ends_with("retr /f.bin\r\n")) << commands;
}

TEST(FtpRetrieval, PortCommandNamesTheAddressTheServerSees)
{
    const Outcome outcome = RunConversation(Conversation());
    // The server listens on 127.0.0.1 and sees the client there, whatever the machine's own host
    // entry says (Debian's commonly names 127.0.1.1).
    EXPECT_NE(outcome.commands.find("port 127,0,0,1,"), std::string::npos) << outcome.commands;
    EXPECT_EQ(outcome.commands.find("port 127,0,1,1,"), std::string::npos) << outcome.commands;
}

TEST(FtpRetrieval, DataConnectionFromAnotherAddressIsRefused)
{
    Conversation conversation;
    ScriptedServer::Script script = conversation.Script();
    // The file's data connection comes from 127.0.0.9 first: a stranger's.
    for (std::size_t i = script.size(); i-- > 0;) {
        if (script[i].action == ScriptStep::Action::DataConnect) {
            script.insert(script.begin() + static_cast<long>(i),
                {ScriptStep::DataConnect("127.0.0.9"), ScriptStep::DataSend("forged"),
                    ScriptStep::DataClose()});
            break;
        }
    }
    ScriptedServer server(script);
    WorkerHarness harness;
    FtpJob(harness, server.Address(), server.Port()).Run();
    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
    EXPECT_EQ(harness.Downloaded(), kBody);
}

TEST(FtpRetrieval, CancelIsActedOnWhileTheServerAnswersWithinAWaitSlice)
{
    // Every reply comes 40 ms after its command, inside one slice of the program's own length;
    // the retrieve would end the job for good.
    Conversation conversation;
    conversation.retrieve = "550 No such file\r\n";
    ScriptedServer::Script script;
    for (const ScriptStep &step : conversation.Script()) {
        if (step.action == ScriptStep::Action::Send)
            script.push_back(ScriptStep::Pause(40ms));
        script.push_back(step);
    }
    ScriptedServer server(script);
    WorkerHarness harness;
    harness.m_environment.timings.waitSlice = WorkerTimings().waitSlice;
    harness.m_environment.timings.inactivityLimit = 60s;
    FtpJob(harness, server.Address(), server.Port());
    std::thread worker = harness.Start();
    for (int i = 0; i < 500 && server.Accepted() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(60ms); // the greeting has come
    harness.m_job.m_bCancelled = 1;
    g_bCancelRequest = 1;
    worker.join();

    EXPECT_EQ(harness.Lines(), std::vector<std::string> {kLocating});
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

TEST(FtpRetrieval, TheDialogueIsBoundFromSocketStartUp)
{
    // Each byte, or each reply, comes well inside the limit; the dialogue as a whole does not.
    ScriptedServer::Script slowReplies;
    for (const ScriptStep &step : Conversation().Script()) {
        if (step.action == ScriptStep::Action::Send)
            slowReplies.push_back(ScriptStep::Pause(100ms));
        slowReplies.push_back(step);
    }
    const struct
    {
        const char *name;
        ScriptedServer::Script script;
        const char *failure;
    } cases[] = {
        {"a trickled greeting", {Trickle("220-" + std::string(40, 'w') + "\r\n220 ready\r\n")},
            "Website is not responding"},
        {"replies 100 ms apart", slowReplies, kProblem},
    };
    for (const auto &[name, script, failure] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server(script);
        WorkerHarness harness;
        harness.m_environment.timings.waitSlice = WorkerTimings().waitSlice;
        harness.m_environment.timings.inactivityLimit = 500ms;
        FtpJob(harness, server.Address(), server.Port()).Run();
        EXPECT_EQ(
            harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(failure)}));
        EXPECT_EQ(harness.m_job.m_bNoRetry, 0);
    }
}

TEST(FtpRetrieval, ClosingReplyInThe400sOr500sFailsTheAttemptRetryably)
{
    const struct
    {
        const char *closing;
        const char *failure;
    } cases[] = {
        {"426 Connection closed; transfer aborted.\r\n", kRejected},
        {"451 Requested action aborted: local error in processing.\r\n", kRejected},
        {"552 Exceeded storage allocation.\r\n", kProhibits},
        {"226-Transfer complete.\r\n226 Bye for now.\r\n", nullptr},
        {"250 Requested file action okay, completed.\r\n", nullptr},
    };
    for (const auto &[closing, failure] : cases) {
        SCOPED_TRACE(closing);
        Conversation conversation;
        conversation.retrieveEnd = closing;
        const Outcome outcome = RunConversation(conversation);
        std::vector<std::string> expected {kLocating};
        if (failure)
            expected.push_back(std::string("f.bin from 127.0.0.1: ") + failure);
        EXPECT_EQ(outcome.lines, expected);
        EXPECT_EQ(outcome.failed, failure != nullptr);
        EXPECT_FALSE(outcome.final);
        EXPECT_EQ(outcome.file, kBody) << "what arrived stays";
    }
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
        Conversation cut;
        cut.retrieveEnd = "426 Connection closed; transfer aborted.\r\n";
        Conversation retry;
        retry.rest = restReply;
        retry.file = secondFile;
        ScriptedServer server(std::vector<ScriptedServer::Script> {cut.Script(), retry.Script()});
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

// The conversation up to the preliminary reply of the name list or the retrieve, then, instead
// of a data connection, `reply` on the control connection.
ScriptedServer::Script ReplyInsteadOfTheConnection(bool nameList, const std::string &reply)
{
    const std::string preliminary = nameList ? "150 listing\r\n" : "150 sending\r\n";
    ScriptedServer::Script script;
    for (const ScriptStep &step : Conversation().Script()) {
        script.push_back(step);
        if (step.action == ScriptStep::Action::Send && step.text == preliminary)
            break;
    }
    script.push_back(ScriptStep::Pause(50ms));
    script.push_back(ScriptStep::Send(reply));
    script.push_back(ScriptStep::StaySilent());
    return script;
}

TEST(FtpRetrieval, AReplyInPlaceOfTheDataConnectionEndsTheWait)
{
    const struct
    {
        const char *name;
        bool nameList;
        const char *reply;
        const char *failure;
        bool final;
    } cases[] = {
        {"retrieve, 425", false, "425 Failed to establish connection.\r\n", kRejected, false},
        {"retrieve, another preliminary reply, then 425", false,
            "125 Data connection already open.\r\n425 Failed to establish connection.\r\n",
            kRejected, false},
        {"retrieve, 550", false, "550 Permission denied.\r\n", kProhibits, true},
        {"retrieve, 226 and no connection", false, "226 Transfer complete.\r\n", kProblem, false},
        {"name list, 425", true, "425 Failed to establish connection.\r\n", kRejected, false},
    };
    for (const auto &[name, nameList, reply, failure, final] : cases) {
        SCOPED_TRACE(name);
        ScriptedServer server(ReplyInsteadOfTheConnection(nameList, reply));
        WorkerHarness harness;
        harness.m_environment.timings.inactivityLimit = 5s; // only the reply can end it sooner
        FtpJob(harness, server.Address(), server.Port()).Run();
        EXPECT_EQ(
            harness.Lines(), (std::vector<std::string> {kLocating, harness.FailureLine(failure)}));
        EXPECT_EQ(harness.m_job.m_bNoRetry, final ? 1 : 0);
    }
}

TEST(FtpRetrieval, MissingClosingReplyIsWaitedForBriefly)
{
    Conversation conversation;
    ScriptedServer::Script script = conversation.Script();
    while (script.back().action != ScriptStep::Action::DataClose)
        script.pop_back();
    script.push_back(ScriptStep::StaySilent());
    ScriptedServer server(script);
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
    ScriptedServer server(Conversation().Script());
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
    for (const char *name : {"large.bin", "my file.bin"}) {
        SCOPED_TRACE(name);
        WorkerHarness harness;
        FtpJob(harness, address, port, std::string("/") + name).Run();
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

} // namespace
