#include "transfer/BringUpLink.h"
#include "job/CNimbDoc.h"
#include "job/CancelRequest.h"
#include "remoteaccess/pppd/PppdErrors.h"
#include "remoteaccess/pppd/PppdOptionWords.h"
#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "schedule/ReportList.h"
#include "schedule/SchedulingTexts.h"
#include "tests/support/FakePppd.h"
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/SchedulerOfJob.h"
#include "tests/support/ScriptedRemoteAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace SchedulingTexts;
using Lines = std::vector<std::string>;

const std::string kHintSettings =
    "    Please go to \"Settings\" to enter your Internet Connection information.";
const std::string kHintBestEffort =
    "    Until then...making the best effort to proceed with the download.";
const std::string kDialing = "Dialing the number";
const std::string kCouldNotDial = "file.zip from example.org: Could not dial, ";

class BringUpLinkTest : public testing::Test
{
protected:
    BringUpLinkTest()
    {
        g_bCancelRequest = 0;
        m_job.m_strFileName = "file.zip";
        m_job.m_strHost = "example.org";
        m_job.m_bRunning = 1;
        m_fake.AddPeer("isp", "user stored\n");
        m_fake.WriteFile("pap-secrets", "stored * storedpw\n");
    }
    ~BringUpLinkTest() override { g_bCancelRequest = 0; }

    void DialUp(
        const std::string &connection, const std::string &userName, const std::string &password)
    {
        m_settings.WriteString("Dawnfetch", "isDialUp", "YES");
        m_settings.WriteString("Dawnfetch", "Connection", connection);
        m_settings.WriteString("Dawnfetch", "UserName", userName);
        m_settings.WriteProtectedString("Dawnfetch", "Password", password);
    }

    bool Run(RemoteAccess &ras) { return BringUpLink(m_job, m_report, m_settings, ras); }

    // The download has succeeded: the next tick ends the job, and hangs up as it does.
    void EndTheJob()
    {
        m_job.m_bRunning = 0;
        SchedulerOfJob(m_job, m_report, m_ras).Tick();
    }
    bool Run() { return Run(m_ras); }

    // The attempt ended as a retryable failure.
    void ExpectFailedAttempt() const
    {
        EXPECT_EQ(m_job.m_bAttemptFailed, 1);
        EXPECT_EQ(m_job.m_bNoRetry, 0);
        EXPECT_EQ(m_job.m_bDialed, 0);
        EXPECT_EQ(g_bCancelRequest, 0);
    }

    FakePppd m_fake;
    PppdRemoteAccess m_ras {m_fake.Paths()};
    MemorySettingsStore m_settings;
    ReportList m_report;
    CNimbDoc m_job;
};

TEST_F(BringUpLinkTest, SettingsThatSayNothingGiveTheHintsAndNoDial)
{
    const struct
    {
        const char *what;
        const char *isDialUp;
        const char *connection;
    } cases[] = {
        {"never set", nullptr, "isp"},
        {"dial-up without an entry", "YES", ""},
    };
    for (const auto &[what, isDialUp, connection] : cases) {
        MemorySettingsStore settings;
        if (isDialUp)
            settings.WriteString("Dawnfetch", "isDialUp", isDialUp);
        settings.WriteString("Dawnfetch", "Connection", connection);
        settings.WriteString("Dawnfetch", "UserName", "ann");
        const int writes = settings.Writes();
        ReportList report;
        CNimbDoc job;
        EXPECT_TRUE(BringUpLink(job, report, settings, m_ras)) << what;
        EXPECT_EQ(report.Lines(), (Lines {kHintSettings, kHintBestEffort})) << what;
        EXPECT_EQ(job.m_bAttemptFailed, 0) << what;
        EXPECT_EQ(job.m_bDialed, 0) << what;
        EXPECT_EQ(settings.Writes(), writes) << what;
    }
    EXPECT_EQ(m_fake.Runs(), 0);
}

TEST_F(BringUpLinkTest, OnlyExactYesIsDialUp)
{
    for (const char *value : {"NO", "yes", "Yes", "YES ", "1"}) {
        MemorySettingsStore settings;
        settings.WriteString("Dawnfetch", "isDialUp", value);
        settings.WriteString("Dawnfetch", "Connection", "isp");
        ReportList report;
        CNimbDoc job;
        EXPECT_TRUE(BringUpLink(job, report, settings, m_ras)) << value;
        EXPECT_TRUE(report.Lines().empty()) << value;
        EXPECT_EQ(job.m_bDialed, 0) << value;
    }
    EXPECT_EQ(m_fake.Runs(), 0);
}

TEST_F(BringUpLinkTest, EntryParametersNotAvailableGiveTheServicesTextAlone)
{
    DialUp("gone", "ann", "pw");
    g_bCancelRequest = 1;
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_report.Lines(), Lines {PppdErrorText(kPppdErrorNoSuchEntry)});
    ExpectFailedAttempt();
    EXPECT_EQ(m_fake.Runs(), 0);
}

TEST_F(BringUpLinkTest, EntryParametersNotAvailableWithoutATextGiveTheUndefinedError)
{
    ScriptedRemoteAccess ras;
    ras.entryParamsResult = 623;
    DialUp("isp", "ann", "pw");
    EXPECT_FALSE(Run(ras));
    EXPECT_EQ(m_report.Lines(), Lines {"Undefined error getting dial-up entry parameters"});
    ExpectFailedAttempt();
    EXPECT_TRUE(ras.dialled.empty());
    EXPECT_EQ(ras.connectionCounts, 0);
}

TEST_F(BringUpLinkTest, AFailedDialSaysWhyAndIsRetryable)
{
    DialUp("isp", "ann", "pw");
    m_fake.SetBehaviour("exit 16");
    g_bCancelRequest = 1;
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_report.Lines(), (Lines {kDialing, kCouldNotDial + PppdErrorText(16)}));
    ExpectFailedAttempt();
    EXPECT_EQ(m_job.m_hRasConn, kNoRasConn);
}

TEST_F(BringUpLinkTest, AFailedDialWithoutATextEndsTheLineAfterTheComma)
{
    DialUp("isp", "ann", "pw");
    m_fake.SetBehaviour("exit 42");
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_report.Lines(), (Lines {kDialing, kCouldNotDial}));
    ExpectFailedAttempt();
}

TEST_F(BringUpLinkTest, AFailedDialHangsUpTheHandleItGot)
{
    ScriptedRemoteAccess ras;
    ras.dialResult = 16;
    ras.dialHandle = 77;
    ras.errorTexts[16] = "The modem hung up";
    DialUp("isp", "ann", "pw");
    EXPECT_FALSE(Run(ras));
    EXPECT_EQ(ras.hungUp, std::vector<RasConnHandle> {77});
    EXPECT_EQ(m_report.Lines(), (Lines {kDialing, kCouldNotDial + "The modem hung up"}));
    ExpectFailedAttempt();
    EXPECT_EQ(m_job.m_hRasConn, 77);
}

TEST_F(BringUpLinkTest, DialsWhenNoLinkIsUpAndUsesItsLinkAgainLater)
{
    DialUp("isp", "ann", "pw");
    m_fake.SetBehaviour("up ppp0");
    EXPECT_TRUE(Run());
    EXPECT_EQ(m_report.Lines(), Lines {kDialing});
    EXPECT_EQ(m_job.m_bDialed, 1);
    EXPECT_GT(m_job.m_hRasConn, 0);
    EXPECT_EQ(m_job.m_bAttemptFailed, 0);
    ASSERT_EQ(m_fake.Runs(), 1);

    // The next attempt of the job finds the link up: no second dial.
    const RasConnHandle handle = m_job.m_hRasConn;
    EXPECT_TRUE(Run());
    EXPECT_EQ(m_report.Lines(), Lines {kDialing});
    EXPECT_EQ(m_fake.Runs(), 1);
    EXPECT_EQ(m_job.m_hRasConn, handle);
    EXPECT_EQ(m_job.m_bDialed, 1);

    EndTheJob();
    for (int i = 0; i < 300 && m_fake.HungUp().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(m_fake.HungUp(), Lines {"ppp0"});
}

TEST_F(BringUpLinkTest, ALinkThatCameUpWithoutAHandleIsUsedButNotHungUp)
{
    // pppd reported no interface, so its process can't be told.
    DialUp("isp", "ann", "pw");
    m_fake.SetBehaviour("up ppp0 silent");
    EXPECT_TRUE(Run());
    EXPECT_EQ(m_report.Lines(), Lines {kDialing});
    EXPECT_EQ(m_job.m_bDialed, 1);
    EXPECT_EQ(m_job.m_hRasConn, kNoRasConn);
    EXPECT_EQ(m_job.m_bAttemptFailed, 0);

    EndTheJob();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(m_fake.HungUp().empty());
}

TEST_F(BringUpLinkTest, ALinkThatIsAlreadyUpIsUsedAndNeverHungUp)
{
    ASSERT_GT(m_fake.StartForeignLink("provider", "ppp3"), 0);
    DialUp("isp", "ann", "pw");
    EXPECT_TRUE(Run());
    EXPECT_TRUE(m_report.Lines().empty());
    EXPECT_EQ(m_fake.Runs(), 0);
    EXPECT_EQ(m_job.m_bDialed, 0);
    EXPECT_EQ(m_job.m_hRasConn, kNoRasConn);

    EndTheJob();
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(m_fake.HungUp().empty());
    std::uint32_t count = 0;
    ASSERT_EQ(m_ras.EnumConnections(count), kRasSuccess);
    EXPECT_EQ(count, 1u);
}

TEST_F(BringUpLinkTest, ALinkUpLeavesTheJobsLinkFieldsAsTheyAre)
{
    m_fake.AddInterface("ppp0", 512, true);
    m_job.m_bDialed = 1;
    m_job.m_hRasConn = 1234;
    DialUp("isp", "ann", "pw");
    EXPECT_TRUE(Run());
    EXPECT_EQ(m_job.m_bDialed, 1);
    EXPECT_EQ(m_job.m_hRasConn, 1234);
    EXPECT_EQ(m_fake.Runs(), 0);
}

TEST_F(BringUpLinkTest, ACountThatCantBeHadCountsAsNoLink)
{
    PppdPaths paths = m_fake.Paths();
    paths.netDir = m_fake.File("no-sysfs");
    PppdRemoteAccess ras(paths);
    DialUp("isp", "ann", "pw");
    m_fake.SetBehaviour("up ppp0");
    EXPECT_TRUE(Run(ras));
    EXPECT_EQ(m_report.Lines(), Lines {kDialing});
    EXPECT_EQ(m_fake.Runs(), 1);
    EXPECT_EQ(m_job.m_bDialed, 1);
}

TEST_F(BringUpLinkTest, ThePasswordNeverReachesArgumentsEnvironmentOrReport)
{
    DialUp("isp", "ann", "s3cr3t pass");
    m_fake.SetBehaviour("up ppp0");
    ASSERT_TRUE(Run());
    ASSERT_EQ(m_fake.Runs(), 1);
    for (const std::string &argument : m_fake.Arguments(1))
        EXPECT_EQ(argument.find("s3cr3t"), std::string::npos) << argument;
    EXPECT_EQ(m_fake.Environment(1).find("s3cr3t"), std::string::npos);
    for (const std::string &line : m_report.Lines())
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;

    // It reached pppd all the same, read through the protected setting.
    const std::vector<PppdOptionWord> options = SplitPppdOptionWords(m_fake.Options(1));
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[1].text, "s3cr3t pass");
}

TEST_F(BringUpLinkTest, TheSettingsReplaceTheEntrysCredentialsEvenWhenEmpty)
{
    const struct
    {
        const char *userName;
        const char *password;
    } cases[] = {{"ann", "pw"}, {"", ""}};
    for (const auto &[userName, password] : cases) {
        FakePppd fake;
        fake.AddPeer("isp", "user stored\n");
        fake.WriteFile("pap-secrets", "stored * storedpw\n");
        fake.SetBehaviour("exit 8");
        PppdRemoteAccess ras(fake.Paths());
        DialUp("isp", userName, password);
        EXPECT_FALSE(Run(ras));
        ASSERT_EQ(fake.Runs(), 1);
        EXPECT_EQ(fake.Argument(1, "user"), userName);
        const std::vector<PppdOptionWord> options = SplitPppdOptionWords(fake.Options(1));
        ASSERT_EQ(options.size(), 2u);
        EXPECT_EQ(options[1].text, password);
    }
}

TEST_F(BringUpLinkTest, ASettingLongerThan256CharactersIsNotDialled)
{
    const std::string tooLong(257, 'x');
    std::string tooLongNonAscii;
    for (int i = 0; i < 257; ++i)
        tooLongNonAscii += "\u00e9";
    const struct
    {
        std::string connection;
        std::string userName;
        std::string password;
    } cases[] = {{tooLong, "ann", "pw"}, {"isp", tooLong, "pw"}, {"isp", "ann", tooLong},
        {"isp", tooLongNonAscii, "pw"}};
    for (const auto &[connection, userName, password] : cases) {
        CNimbDoc job;
        job.m_strFileName = "file.zip";
        job.m_strHost = "example.org";
        ReportList report;
        DialUp(connection, userName, password);
        g_bCancelRequest = 1;
        EXPECT_FALSE(BringUpLink(job, report, m_settings, m_ras));
        EXPECT_EQ(report.Lines(),
            Lines {kCouldNotDial + "a dial-up setting is longer than 256 characters"});
        EXPECT_EQ(job.m_bAttemptFailed, 1);
        EXPECT_EQ(job.m_bDialed, 0);
        EXPECT_EQ(g_bCancelRequest, 0);
    }
    EXPECT_EQ(m_fake.Runs(), 0);

    // 256 characters fit, however many bytes they take: the connection dialog lets 256 of any
    // kind through.
    m_fake.SetBehaviour("exit 8");
    std::string nonAscii;
    for (int i = 0; i < 256; ++i)
        nonAscii += i % 2 == 0 ? "\u00e9" : "\u20ac";
    for (const std::string &userName : {std::string(256, 'u'), nonAscii}) {
        const int runs = m_fake.Runs();
        DialUp("isp", userName, std::string(256, 'p'));
        EXPECT_FALSE(Run());
        ASSERT_EQ(m_fake.Runs(), runs + 1);
        EXPECT_EQ(m_fake.Argument(runs + 1, "user"), userName);
    }
}

TEST_F(BringUpLinkTest, ACancelDuringTheDialStopsItAtOnce)
{
    DialUp("isp", "ann", "pw");
    m_fake.SetBehaviour("hang");
    // The Cancel command, on the user-interface thread.
    SchedulerOfJob scheduler(m_job, m_report, m_ras);
    std::thread cancel([&] {
        if (m_fake.WaitUntilWaiting(1, 10s))
            scheduler.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const bool goesOn = Run();
    const auto took = std::chrono::steady_clock::now() - start;
    cancel.join();

    EXPECT_FALSE(goesOn);
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(m_fake.Stopped());
    EXPECT_EQ(m_report.Lines(), (Lines {kDialing, kDownloadCanceled}));
    EXPECT_EQ(g_bCancelRequest, 0);
    EXPECT_EQ(m_job.m_bAttemptFailed, 0);
    // Left for the tick's cancel handling.
    EXPECT_EQ(m_job.m_bDialed, 1);
    EXPECT_EQ(m_job.m_hRasConn, kNoRasConn);
}

// The tick may already have finished the cancel while the dial was under way: nobody else would
// hang up a link that came up all the same.
TEST_F(BringUpLinkTest, ALinkThatCameUpDespiteTheCancelIsHungUpAtOnce)
{
    ScriptedRemoteAccess ras;
    ras.dialHandle = 77;
    ras.abandonedResult = kRasSuccess;
    SchedulerOfJob scheduler(m_job, m_report, ras);
    // The tick finishes the cancel while the dial goes on: it has no link to hang up yet.
    ras.whileDialling = [&] {
        scheduler.Cancel();
        scheduler.Tick();
    };
    DialUp("isp", "ann", "pw");
    EXPECT_FALSE(Run(ras));
    EXPECT_EQ(m_report.Lines(),
        (Lines {kDialing, kDownloadCanceled, CancelLine("file.zip", "example.org")}));
    EXPECT_EQ(ras.hungUp, std::vector<RasConnHandle> {77});
    EXPECT_EQ(m_job.m_bDialed, 0);
    EXPECT_EQ(m_job.m_bAttemptFailed, 0);
    EXPECT_EQ(g_bCancelRequest, 0);
}

} // namespace
