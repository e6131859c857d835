#include "tests/soak/SoakJob.h"

#include "tests/support/servers/TestFiles.h"

#include <array>

namespace {

using namespace std::chrono_literals;
using Script = ScriptedServer::Script;
using Fault = SoakJob::Fault;
using Ending = SoakJob::Ending;

// A silence outlasts this; every other job waits so long that no stall of a busy machine can
// fail it.
constexpr std::chrono::milliseconds kShortLimit = 60ms;
constexpr std::chrono::milliseconds kLongLimit = 10s;

constexpr const char *kNoDataFromServer = "Did not receive data from server";
constexpr const char *kNotResponding = "Website is not responding";
constexpr const char *kCouldNotDownload = "Could not download from Website";
constexpr const char *kProblem = "Problem detected at Website";
constexpr const char *kRejected = "Website rejected the download request at this time";
constexpr const char *kProhibits = "Website prohibits the download";

int Draw(std::mt19937 &random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::string Body(std::mt19937 &random)
{
    // Mostly small files, now and then one of half a megabyte.
    const int size = Draw(random, 0, 9) == 0 ? Draw(random, 0, 512 * 1024) : Draw(random, 0, 65536);
    return TestFileBytes(static_cast<std::size_t>(size), static_cast<std::uint32_t>(random()));
}

std::string HttpHeader(const std::string &body)
{
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
}

// `bytes` in up to four parts with a short pause after each.
void AddApart(Script &script, const std::string &bytes, bool onData, std::mt19937 &random)
{
    const std::size_t part = bytes.size() / 4 + 1;
    for (std::size_t at = 0; at < bytes.size(); at += part) {
        const std::string piece = bytes.substr(at, part);
        script.push_back(onData ? ScriptStep::DataSend(piece) : ScriptStep::Send(piece));
        script.push_back(ScriptStep::Pause(std::chrono::milliseconds(Draw(random, 1, 6))));
    }
}

// One exchange of the FTP dialogue: the command read (but for the greeting), the reply, and for
// a listing or a file the data connection and the closing reply.
struct Exchange
{
    bool readsCommand = true;
    std::string reply;
    bool withData = false;
    std::string data;
    std::string closing;
};

Exchange Answer(std::string reply, bool readsCommand = true)
{
    Exchange exchange;
    exchange.readsCommand = readsCommand;
    exchange.reply = std::move(reply);
    return exchange;
}

Exchange Transfer(std::string preliminary, std::string data, std::string closing)
{
    Exchange exchange = Answer(std::move(preliminary));
    exchange.withData = true;
    exchange.data = std::move(data);
    exchange.closing = std::move(closing);
    return exchange;
}

enum FtpStage : std::size_t {
    kGreeting,
    kUser,
    kPass,
    kTypeA,
    kPort,
    kNameList,
    kTypeI,
    kSize,
    kSecondPort,
    kRetrieve,
    kQuit,
};

std::vector<Exchange> FtpDialogue(const std::string &body)
{
    return {
        Answer("220 ready\r\n", false),
        Answer("331 send password\r\n"),
        Answer("230 logged in\r\n"),
        Answer("200 type A\r\n"),
        Answer("200 port ok\r\n"),
        Transfer("150 listing\r\n", "f.bin\r\n", "226 listed\r\n"),
        Answer("200 type I\r\n"),
        Answer("213 " + std::to_string(body.size()) + "\r\n"),
        Answer("200 port ok\r\n"),
        Transfer("150 sending\r\n", body, "226 sent\r\n"),
        Answer("221 bye\r\n"),
    };
}

// The server's side of the exchanges [0, end), with pauses when `random` is given.
Script FtpScript(
    const std::vector<Exchange> &dialogue, std::size_t end, std::mt19937 *random = nullptr)
{
    Script script;
    for (std::size_t i = 0; i < end && i < dialogue.size(); ++i) {
        const Exchange &exchange = dialogue[i];
        if (exchange.readsCommand)
            script.push_back(ScriptStep::ReadLine());
        if (random)
            script.push_back(ScriptStep::Pause(std::chrono::milliseconds(Draw(*random, 0, 2))));
        script.push_back(ScriptStep::Send(exchange.reply));
        if (!exchange.withData)
            continue;
        script.push_back(ScriptStep::DataConnect());
        if (random)
            AddApart(script, exchange.data, true, *random);
        else
            script.push_back(ScriptStep::DataSend(exchange.data));
        script.push_back(ScriptStep::DataClose());
        script.push_back(ScriptStep::Send(exchange.closing));
    }
    return script;
}

// The script sending only the first `sent` bytes of what its Send steps would send, then
// closing. Every other step before the cut still runs, so a data connection whose preliminary
// reply went out whole is served.
Script CutAfter(const Script &script, std::size_t sent)
{
    Script cut;
    std::size_t offset = 0;
    for (const ScriptStep &step : script) {
        if (step.action == ScriptStep::Action::Send) {
            if (sent < offset + step.text.size()) {
                if (sent > offset)
                    cut.push_back(ScriptStep::Send(step.text.substr(0, sent - offset)));
                cut.push_back(ScriptStep::Close());
                return cut;
            }
            offset += step.text.size();
        }
        cut.push_back(step);
    }
    return cut;
}

std::size_t SentBytes(const Script &script)
{
    std::size_t total = 0;
    for (const ScriptStep &step : script) {
        if (step.action == ScriptStep::Action::Send)
            total += step.text.size();
    }
    return total;
}

// Replies that fail the download, by what they answer; a final one ends the job at once.
struct FailingReply
{
    FtpStage stage;
    const char *reply;
    const char *message;
    bool final;
};

constexpr std::array kFailingReplies {
    FailingReply {kGreeting, "120 wait\r\n", "Website is busy", false},
    FailingReply {kGreeting, "421 full\r\n", "Problem starting new session on Website", false},
    FailingReply {kGreeting, "520 no\r\n", "Website is having problems", false},
    FailingReply {kUser, "150 odd\r\n", kRejected, false},
    FailingReply {kUser, "332 account needed\r\n", kRejected, true},
    FailingReply {kUser, "421 later\r\n", kRejected, false},
    FailingReply {kUser, "530 not here\r\n", kProhibits, true},
    FailingReply {kPass, "150 odd\r\n", kRejected, false},
    FailingReply {kPass, "332 account\r\n", kProhibits, true},
    FailingReply {kPass, "530 wrong\r\n", kProhibits, true},
    FailingReply {kTypeA, "421 later\r\n", kRejected, false},
    FailingReply {kTypeA, "504 no\r\n", kProhibits, true},
    FailingReply {kPort, "425 later\r\n", kRejected, false},
    FailingReply {kPort, "500 Illegal PORT command.\r\n", kProhibits, true},
    FailingReply {kNameList, "425 Can't open data connection.\r\n", kRejected, false},
    FailingReply {kTypeI, "504 no\r\n", kProhibits, true},
    FailingReply {kSecondPort, "350 odd\r\n", kRejected, false},
    FailingReply {kSecondPort, "500 Illegal PORT command.\r\n", kProhibits, true},
    FailingReply {kRetrieve, "226 done already\r\n", kProblem, false},
    FailingReply {kRetrieve, "425 no data connection\r\n", kRejected, false},
    FailingReply {kRetrieve, "550 No such file\r\n", kProhibits, true},
};

// GCC 12 reports a false overlap (-Wrestrict) in the std::string copies inlined into the
// drawing functions below at -O3, the Release build (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

void DrawHttp(SoakJob &job, std::mt19937 &random)
{
    const std::string header = HttpHeader(job.body);
    Script script {ScriptStep::ReadUntil("\r\n\r\n")};
    switch (job.fault) {
    case Fault::None:
        script.push_back(ScriptStep::Send(header + job.body));
        break;
    case Fault::CloseAtByte:
        // In the body, where the length the header announced shows the loss. (A cut inside the
        // header block of a 2xx response passes the status check and ends as a download of
        // nothing.)
        if (job.body.empty())
            job.body = "x";
        script.push_back(ScriptStep::Send(HttpHeader(job.body)
            + job.body.substr(0,
                static_cast<std::size_t>(Draw(random, 0, static_cast<int>(job.body.size()) - 1)))));
        job.ending = Ending::Failure;
        job.failure = kNoDataFromServer;
        break;
    case Fault::Silence:
        if (Draw(random, 0, 1) == 1)
            script.push_back(ScriptStep::Send(header
                + job.body.substr(0,
                    static_cast<std::size_t>(Draw(random, 0, static_cast<int>(job.body.size()))))));
        script.push_back(ScriptStep::StaySilent());
        job.ending = Ending::Failure;
        job.failure = kNoDataFromServer;
        break;
    case Fault::Cancel:
        script.push_back(ScriptStep::Send(header));
        AddApart(script, job.body, false, random);
        break;
    default:
        break;
    }
    job.scripts = {script};
}

void DrawFtp(SoakJob &job, std::mt19937 &random)
{
    const std::vector<Exchange> dialogue = FtpDialogue(job.body);
    const Script whole = FtpScript(dialogue, dialogue.size());
    switch (job.fault) {
    case Fault::None:
        job.scripts = {whole};
        break;
    case Fault::CloseAtByte: {
        const std::size_t sent =
            static_cast<std::size_t>(Draw(random, 0, static_cast<int>(SentBytes(whole)) - 1));
        job.scripts = {CutAfter(whole, sent)};
        // Once the file's data connection has been served, the download is complete whatever
        // becomes of the closing replies.
        const std::size_t dataServed =
            SentBytes(FtpScript(dialogue, kRetrieve)) + dialogue[kRetrieve].reply.size();
        if (sent >= dataServed)
            break;
        job.ending = Ending::Failure;
        job.failure = sent == 0               ? kCouldNotDownload
            : sent < dialogue[0].reply.size() ? kNotResponding
                                              : kProblem;
        break;
    }
    case Fault::Silence: {
        // The command of this exchange is read and never answered.
        const std::size_t stage = static_cast<std::size_t>(Draw(random, kGreeting, kRetrieve));
        Script script = FtpScript(dialogue, stage);
        if (dialogue[stage].readsCommand)
            script.push_back(ScriptStep::ReadLine());
        script.push_back(ScriptStep::StaySilent());
        job.scripts = {script};
        job.ending = Ending::Failure;
        job.failure = stage == kGreeting ? kCouldNotDownload : kProblem;
        break;
    }
    case Fault::FtpReplyCode: {
        const FailingReply &failing = kFailingReplies[static_cast<std::size_t>(
            Draw(random, 0, static_cast<int>(kFailingReplies.size()) - 1))];
        std::vector<Exchange> refused = dialogue;
        refused[failing.stage] = Answer(failing.reply, failing.stage != kGreeting);
        job.scripts = {FtpScript(refused, failing.stage + 1)};
        job.retries = "1";
        job.failure = failing.message;
        if (failing.final) {
            job.ending = Ending::Failure;
        } else {
            // The retry finds the server well.
            job.scripts.push_back(whole);
            job.retried = true;
        }
        break;
    }
    case Fault::Cancel:
        job.scripts = {FtpScript(dialogue, dialogue.size(), &random)};
        break;
    default:
        break;
    }
}

} // namespace

const char *FaultName(SoakJob::Fault fault)
{
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::CloseAtByte:
        return "close at a random byte";
    case Fault::Silence:
        return "silence";
    case Fault::Refusal:
        return "refusal";
    case Fault::FtpReplyCode:
        return "FTP reply code";
    case Fault::Cancel:
        return "cancel";
    }
    return "?";
}

SoakJob DrawSoakJob(std::mt19937 &random, std::size_t index)
{
    // Weights out of 100.
    struct Weighted
    {
        Fault fault;
        bool ftp;
        int weight;
    };
    constexpr Weighted kMix[] = {
        {Fault::None, false, 12},
        {Fault::None, true, 10},
        {Fault::CloseAtByte, false, 12},
        {Fault::CloseAtByte, true, 12},
        {Fault::Silence, false, 3},
        {Fault::Silence, true, 3},
        {Fault::Refusal, false, 4},
        {Fault::Refusal, true, 4},
        {Fault::FtpReplyCode, true, 20},
        {Fault::Cancel, false, 10},
        {Fault::Cancel, true, 10},
    };
    int pick = Draw(random, 0, 99);
    Weighted chosen = kMix[0];
    for (const Weighted &entry : kMix) {
        if (pick < entry.weight) {
            chosen = entry;
            break;
        }
        pick -= entry.weight;
    }

    SoakJob job;
    job.fault = chosen.fault;
    job.ftp = chosen.ftp;
    job.fileName = "f" + std::to_string(index) + ".bin";
    job.body = Body(random);
    job.inactivityLimit = job.fault == Fault::Silence ? kShortLimit : kLongLimit;
    if (job.fault == Fault::Refusal) {
        job.ending = Ending::Failure;
        job.failure = kNotResponding;
        return job;
    }
    if (job.fault == Fault::Cancel)
        job.cancelAfter = std::chrono::milliseconds(Draw(random, 0, job.ftp ? 40 : 25));
    if (job.ftp)
        DrawFtp(job, random);
    else
        DrawHttp(job, random);
    return job;
}

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif
