// Every way out of one download attempt, side by side: what the job's flags, the cancel request,
// the download file and the report hold once the worker has returned.

#include "schedule/SchedulingTexts.h"
#include "tests/support/CaseName.h"
#include "tests/support/SchedulerOfJob.h"
#include "tests/support/servers/FtpResponder.h"
#include "tests/support/servers/ScriptCheckpoint.h"
#include "tests/support/servers/ScriptedServer.h"
#include "tests/transfer/WorkerHarness.h"
#include "transfer/net/AttemptState.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Has to stay above kWaysOut, whose rows copy it: objects in one source file are initialized in
// the order of their definitions.
const std::string kBody = "the file's bytes";
const ScriptStep kReadRequest = ScriptStep::ReadUntil("\r\n\r\n");

// What an attempt left in the Desktop folder: the finished file under the download's name, or
// the part file of a download that did not finish.
struct Left
{
    bool finished;
    std::string bytes;
    // Compares both members, so the right bytes in a part file don't pass for a finished download.
    bool operator==(const Left &) const = default;
};

// GoogleTest prints a row's mismatch through this operator. The quotes keep an empty file visible.
std::ostream &operator<<(std::ostream &out, const Left &left)
{
    return out << (left.finished ? "finished: \"" : "part file: \"") << left.bytes << '"';
}

Left Finished(std::string bytes)
{
    return {true, std::move(bytes)};
}

Left Part(std::string bytes)
{
    return {false, std::move(bytes)};
}

// The one place that knows where an attempt writes. A finished download never leaves its part
// file beside it.
std::optional<Left> DownloadFile(const WorkerHarness &harness)
{
    // is_regular_file follows links, so a link to /dev/full counts as no file here, because its
    // target is a device. The row with the link relies on that.
    const bool finished = std::filesystem::is_regular_file(harness.DownloadPath());
    const bool part = std::filesystem::is_regular_file(harness.PartPath());
    EXPECT_FALSE(finished && part) << "a finished download left its part file";
    if (finished)
        return Finished(harness.Downloaded());
    if (part)
        return Part(harness.Partial());
    // Nothing lies under either name. A download that landed under another free name, such as "f
    // (2).bin", ends up here as well.
    return std::nullopt;
}

std::string HttpAddress(const ScriptedServer &server)
{
    return "http://" + server.Address() + ":" + std::to_string(server.Port()) + "/f.bin";
}

// The HTTP server answers `response`, and the attempt runs to its end.
void RunHttp(WorkerHarness &harness, const std::string &response)
{
    // After the send the script is over and the server closes, which ends a body that has no
    // Content-Length. Run joins the worker, so the server outlives the attempt.
    ScriptedServer server({kReadRequest, ScriptStep::Send(response)});
    harness.SetAddress(HttpAddress(server));
    harness.Run();
}

// Each reply pairs an FTP command with the answer to give to it. With an empty list the responder
// serves kBody without a refusal.
void RunFtp(WorkerHarness &harness, std::vector<FtpReply> replies)
{
    FtpResponder responder;
    responder.replies = std::move(replies);
    responder.file = kBody;
    ScriptedServer server(responder);
    harness.SetAddress("ftp://" + server.Address() + "/f.bin");
    // Set after SetAddress, which fills in the port parsed from the address and would overwrite
    // this one.
    harness.m_job.m_nPort = server.Port();
    harness.Run();
}

// The user cancels once the server has sent `sent` and the worker has counted `counted` bytes;
// the server then falls silent, so only the cancel ends the attempt.
void CancelAfter(WorkerHarness &harness, const std::string &sent, std::int64_t counted)
{
    // Passes once the server has sent its bytes. The worker may not have read them by then, hence
    // the loop on m_nBytesReceived below.
    ScriptCheckpoint answered;
    ScriptedServer server(
        {kReadRequest, ScriptStep::Send(sent), answered.Step(), ScriptStep::StaySilent()});
    harness.m_environment.timings.inactivityLimit = 60s;
    harness.SetAddress(HttpAddress(server));
    SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
    std::thread worker = harness.Start();
    bool reached = answered.AwaitPassed();
    // Waits at most about ten seconds, 1000 steps of 10 ms. With `counted` at 0 the loop is never
    // entered, and the cancel follows the checkpoint directly.
    for (int i = 0; reached && harness.m_job.m_nBytesReceived < counted; ++i) {
        reached = i < 1000;
        std::this_thread::sleep_for(10ms);
    }
    // Cancels even when the count was not reached, or the join would have to sit out the limit of
    // 60 seconds.
    scheduler.Cancel();
    worker.join();
    // Asserted only after the join, because returning earlier would destroy a running std::thread
    // and end the process.
    ASSERT_TRUE(reached) << "the attempt never got so far";
}

struct WayOut
{
    const char *name;
    // A plain function pointer, so the lambdas in the table can't capture anything and work only
    // with the harness and the constants above.
    void (*run)(WorkerHarness &harness); // sets the attempt up and runs it to its end
    // The whole report in its order, so one line too many fails the row as well.
    Lines lines;
    // The job's flags and the cancel request after the attempt.
    int running;
    // Where this is 1, the running flag stays 1 too: a failed attempt doesn't end the job.
    int attemptFailed;
    // Set for answers that a retry would not change, here the HTTP 404 and the FTP 530.
    int noRetry;
    // Stays 1 only in the row that starts with a request pending, where the attempt gives up
    // without clearing it.
    int cancelRequest;
    std::optional<Left> file;
};

// The start of a failure line when the job's host is plain 127.0.0.1. The row with FTP port 99999
// keeps the port in its host text and so spells out its whole line.
constexpr const char *kFailed = "f.bin from 127.0.0.1: ";

// The four bare numbers of a row are running, attemptFailed, noRetry and cancelRequest. The 404
// row, for example, has 1, 1, 1, 0: the job still runs, the attempt failed, no retry is wanted and
// no cancel is pending.
const WayOut kWaysOut[] = {
    {"success over HTTP",
        [](WorkerHarness &harness) { RunHttp(harness, "HTTP/1.0 200 OK\r\n\r\n" + kBody); },
        {kLocating}, 0, 0, 0, 0, Finished(kBody)},
    {"success over FTP", [](WorkerHarness &harness) { RunFtp(harness, {}); }, {kLocating}, 0, 0, 0,
        0, Finished(kBody)},
    {"a protocol no branch takes",
        [](WorkerHarness &harness) {
            harness.SetAddress("http://127.0.0.1/f.bin");
            // Replaced after SetAddress has filled the other fields from a valid address. With no
            // branch to take it, the attempt ends without a failure and without a file.
            harness.m_job.m_strProtocol = "gopher";
            harness.Run();
        },
        {kLocating}, 0, 0, 0, 0, std::nullopt},
    {"cancel during the wait before a retry",
        [](WorkerHarness &harness) {
            harness.SetAddress("http://127.0.0.1/f.bin");
            // The delay makes the attempt wait before it does anything else. The empty report
            // shows that it was left during that wait, before the look-up line.
            harness.m_param.nDelaySeconds = kRetryDelaySeconds;
            harness.m_job.m_bCancelled = 1; // seen after the first step of the wait
            harness.Run();
        },
        {}, 1, 0, 0, 0, std::nullopt},
    {"a cancel request still pending at the start",
        [](WorkerHarness &harness) {
            harness.SetAddress("http://127.0.0.1/f.bin");
            // Has to be set here, as the harness clears the flag in its constructor.
            g_bCancelRequest = 1;
            harness.Run();
        },
        {"It will take a moment to process your request"}, 1, 1, 0, 1, std::nullopt},
    {"the dial-up link can't be brought up",
        [](WorkerHarness &harness) {
            // Replaces the "NO" that the harness writes, so that the attempt asks for a dial-up
            // link first.
            harness.m_settings.WriteString("Dawnfetch", "isDialUp", "YES");
            harness.m_settings.WriteString("Dawnfetch", "Connection", "isp");
            harness.SetAddress("http://127.0.0.1/f.bin");
            harness.Run();
        },
        {kLocating, "Undefined error getting dial-up entry parameters"}, 1, 1, 0, 0, std::nullopt},
    {"a name that does not resolve",
        [](WorkerHarness &harness) {
            // The top-level domain .invalid is reserved and never resolves.
            harness.SetAddress("http://nowhere.invalid/f.bin");
            harness.Run();
        },
        {kLocating, "f.bin from nowhere.invalid: Website does not exist"}, 1, 1, 0, 0,
        std::nullopt},
    {"connect refused over HTTP",
        [](WorkerHarness &harness) {
            harness.SetAddress("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/f.bin");
            harness.Run();
        },
        {kLocating, std::string(kFailed) + "Website is not responding"}, 1, 1, 0, 0, std::nullopt},
    {"connect refused over FTP",
        [](WorkerHarness &harness) {
            harness.SetAddress("ftp://127.0.0.1/f.bin");
            harness.m_job.m_nPort = ClosedPort();
            harness.Run();
        },
        {kLocating, std::string(kFailed) + "Website is not responding"}, 1, 1, 0, 0, std::nullopt},
    {"an FTP port past the range",
        [](WorkerHarness &harness) {
            // 99999 is above the largest port, 65535, and is reported like a website that doesn't
            // respond.
            harness.SetAddress("ftp://127.0.0.1:99999/f.bin");
            harness.Run();
        },
        {kLocating, "f.bin from 127.0.0.1:99999: Website is not responding"}, 1, 1, 0, 0,
        std::nullopt},
    {"an HTTP error status",
        [](WorkerHarness &harness) { RunHttp(harness, "HTTP/1.0 404 Not Found\r\n\r\nmissing"); },
        {kLocating, std::string(kFailed) + "Download error: Not Found"}, 1, 1, 1, 0, std::nullopt},
    {"an invalid HTTP response",
        [](WorkerHarness &harness) { RunHttp(harness, "HTTP/1.0 999 Odd\r\n\r\npage"); },
        {kLocating, std::string(kFailed) + "Invalid response from the server"}, 1, 1, 0, 0,
        std::nullopt},
    {"the body cut short of its announced length",
        [](WorkerHarness &harness) {
            // Announces 100 bytes and sends 4. Those 4 stay in the part file, and the failure
            // leaves a retry open.
            RunHttp(harness, "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nhalf");
        },
        {kLocating, std::string(kFailed) + "Did not receive data from server"}, 1, 1, 0, 0,
        Part("half")},
    {"FTP login refused",
        [](WorkerHarness &harness) {
            // FTP codes from 500 are permanent, so 530 rules out a retry, while the 450 of the
            // next row is temporary and doesn't.
            RunFtp(harness, {{"USER", "530 not here\r\n"}});
        },
        {kLocating, std::string(kFailed) + "Website prohibits the download"}, 1, 1, 1, 0,
        std::nullopt},
    {"FTP file refused for now",
        [](WorkerHarness &harness) {
            RunFtp(harness, {{"RETR", "450 busy\r\n"}});
        },
        {kLocating, std::string(kFailed) + "Website rejected the download request at this time"}, 1,
        1, 0, 0, std::nullopt},
    {"the file can't be created",
        [](WorkerHarness &harness) {
            std::filesystem::remove_all(harness.m_desktop);
            // Nothing listens on this port, yet the expected failure is the file's: the part file
            // has to be created before the connect is tried.
            harness.SetAddress("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/f.bin");
            harness.Run();
        },
        {kLocating, std::string(kFailed) + "Could not create file"}, 1, 1, 0, 0, std::nullopt},
    // (A file that can't be written, a full disk, needs a file system of its own: see the
    // full-disk tests.)
    // The link stays, and the download lands under the next free name ("f (2).bin").
    {"a link where the part file goes",
        [](WorkerHarness &harness) {
            ScriptedServer server(
                {kReadRequest, ScriptStep::Send("HTTP/1.0 200 OK\r\n\r\n" + kBody)});
            harness.SetAddress(HttpAddress(server));
            // Made after SetAddress, because PartPath needs the file name, and before Run. Each
            // write to /dev/full fails for lack of space, so an attempt that followed the link
            // could not succeed.
            std::filesystem::create_symlink("/dev/full", harness.PartPath());
            harness.Run();
        },
        {kLocating}, 0, 0, 0, 0, std::nullopt},
    {"cancel while connecting",
        [](WorkerHarness &harness) {
            // The connection is never accepted, and the limit of 60 seconds leaves the cancel as
            // the only thing that ends the attempt in time.
            ScriptedServer server({ScriptStep::NeverAccept()});
            harness.m_environment.timings.inactivityLimit = 60s;
            harness.SetAddress(HttpAddress(server));
            SchedulerOfJob scheduler(harness.m_job, harness.m_report, harness.m_dialUp);
            std::thread worker = harness.Start();
            // Past the start check: the line comes right before the look-up and the connect, and
            // a cancel in either ends the attempt alike.
            for (int i = 0; i < 1000 && harness.Lines().empty(); ++i)
                std::this_thread::sleep_for(10ms);
            scheduler.Cancel();
            worker.join();
        },
        {kLocating, SchedulingTexts::kDownloadCanceled}, 0, 0, 0, 0, std::nullopt},
    {"cancel while the server is silent before its answer",
        [](WorkerHarness &harness) { CancelAfter(harness, "", 0); },
        {kLocating, SchedulingTexts::kDownloadCanceled}, 0, 0, 0, 0, std::nullopt},
    {"cancel during the transfer",
        [](WorkerHarness &harness) { CancelAfter(harness, "HTTP/1.0 200 OK\r\n\r\nsome", 4); },
        {kLocating, SchedulingTexts::kDownloadCanceled,
            SchedulingTexts::PartFileKeptLine("f.bin.part")},
        0, 0, 0, 0, Part("some")},
};

class WorkerWayOut : public testing::TestWithParam<WayOut>
{
};

TEST_P(WorkerWayOut, LeavesTheJobTheReportAndTheFileAsTheRowSays)
{
    const WayOut &way = GetParam();
    WorkerHarness harness;
    way.run(harness);
    EXPECT_EQ(harness.Lines(), way.lines);
    EXPECT_EQ(harness.m_job.m_bRunning, way.running);
    EXPECT_EQ(harness.m_job.m_bAttemptFailed, way.attemptFailed);
    EXPECT_EQ(harness.m_job.m_bNoRetry, way.noRetry);
    EXPECT_EQ(g_bCancelRequest, way.cancelRequest);
    EXPECT_EQ(DownloadFile(harness), way.file);
    // The pointer is shared by the whole process, so one left set would outlast this attempt.
    EXPECT_EQ(g_pDownloadFile.load(), nullptr) << "every way out closes the file";
    // The row with the pending request leaves the flag at 1, which would reach into later tests.
    // The checks above are EXPECTs, so this line runs even when a row fails.
    g_bCancelRequest = 0;
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique, so
// the row names go through CaseName and must stay distinct.
INSTANTIATE_TEST_SUITE_P(DownloadWorker, WorkerWayOut, testing::ValuesIn(kWaysOut),
    [](const auto &row) { return CaseName(row.param.name); });

} // namespace
