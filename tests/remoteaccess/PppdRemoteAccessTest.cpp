#include "remoteaccess/pppd/PppdRemoteAccess.h"
#include "remoteaccess/pppd/PppdErrors.h"
#include "remoteaccess/pppd/PppdOptionWords.h"
#include "tests/support/Eventually.h"
#include "tests/support/FakePppd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

long PidIn(const FakePppd &fake, const std::string &pidFile)
{
    std::ifstream in(fake.File(pidFile));
    long pid = 0;
    in >> pid;
    return pid;
}

std::uint32_t UpCount(PppdRemoteAccess &ras)
{
    std::uint32_t count = 99;
    EXPECT_EQ(ras.EnumConnections(count), kRasSuccess);
    return count;
}

// A process of the test's own that is not pppd: a sleep, ended and reaped with the object.
class OtherProcess
{
public:
    OtherProcess()
    {
        char name[] = "sleep";
        char seconds[] = "30";
        char *argv[] = {name, seconds, nullptr};
        if (::posix_spawnp(&m_pid, "sleep", nullptr, nullptr, argv, ::environ) != 0)
            m_pid = -1;
    }
    ~OtherProcess()
    {
        if (m_pid > 0 && !HasEnded()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    OtherProcess(const OtherProcess &) = delete;
    OtherProcess &operator=(const OtherProcess &) = delete;

    pid_t Pid() const { return m_pid; }
    bool HasEnded() const
    {
        if (m_ended)
            return true;
        m_ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
        return m_ended;
    }

private:
    pid_t m_pid = -1;
    mutable bool m_ended = false;
};

class PppdRemoteAccessTest : public testing::Test
{
protected:
    FakePppd m_fake;
    PppdRemoteAccess m_ras {m_fake.Paths()};
};

TEST_F(PppdRemoteAccessTest, EntriesAreThePeerFilesInByteOrder)
{
    for (const char *name : {"b", "B", "a1", "\xC3\xA9t\xC3\xA9", "provider"})
        m_fake.AddPeer(name, "noauth\n");
    std::filesystem::create_directory(m_fake.File("peers/folder"));

    std::vector<std::string> names;
    std::uint32_t bytes = 10 * kRasEntryNameBytes;
    std::uint32_t count = 0;
    ASSERT_EQ(m_ras.EnumEntries(names, bytes, count), kRasSuccess);
    const std::vector<std::string> expected = {"B", "a1", "b", "provider", "\xC3\xA9t\xC3\xA9"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(count, 5u);
}

TEST_F(PppdRemoteAccessTest, TooSmallABufferAsksForTheRoomNeeded)
{
    for (const char *name : {"one", "two", "three"})
        m_fake.AddPeer(name, "");
    std::vector<std::string> names = {"stale"};
    std::uint32_t bytes = kRasEntryNameBytes;
    std::uint32_t count = 0;
    EXPECT_EQ(m_ras.EnumEntries(names, bytes, count), kRasErrorBufferTooSmall);
    EXPECT_EQ(bytes, 3 * kRasEntryNameBytes);
    EXPECT_TRUE(names.empty());

    EXPECT_EQ(m_ras.EnumEntries(names, bytes, count), kRasSuccess);
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(count, 3u);
}

TEST(PppdRemoteAccessPhoneBook, NoPeersFolderIsAnEmptyPhoneBook)
{
    FakePppd fake;
    PppdPaths paths = fake.Paths();
    paths.peersDir = fake.File("nowhere");
    PppdRemoteAccess ras(paths);
    std::vector<std::string> names;
    std::uint32_t bytes = kRasEntryNameBytes;
    std::uint32_t count = 7;
    EXPECT_EQ(ras.EnumEntries(names, bytes, count), kRasSuccess);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(count, 0u);
}

TEST_F(PppdRemoteAccessTest, DialParametersComeFromTheEntryAndTheSecretsFiles)
{
    const struct
    {
        const char *what;
        const char *peer;
        const char *pap;
        const char *chap;
        const char *user;
        const char *password;
    } cases[] = {
        {"user option and pap secret", "user ann\n", "ann * \"pa ss\"\n", "", "ann", "pa ss"},
        {"the last user option counts", "user ann\nuser bob\n", "bob * b0b\n", "", "bob", "b0b"},
        {"chap when pap has no line", "user ann\n", "bob * x\n", "ann isp chap1\n", "ann", "chap1"},
        {"pap before chap", "user ann\n", "ann * pap1\n", "ann * chap1\n", "ann", "pap1"},
        {"the line of the entry's remote name", "user ann\nremotename isp2\n",
            "ann isp1 one\nann isp2 two\n", "", "ann", "two"},
        {"a secret kept in a file is not read", "user ann\n", "ann * @/etc/ppp/ann\n", "", "ann",
            ""},
        {"no user option", "noauth\n", "ann * x\n", "", "", ""},
        {"no line for the user", "user ann\n", "# ann * x\n", "", "ann", ""},
    };
    for (const auto &[what, peer, pap, chap, user, password] : cases) {
        m_fake.AddPeer("isp", peer);
        m_fake.WriteFile("pap-secrets", pap);
        m_fake.WriteFile("chap-secrets", chap);
        RasDialParams params;
        params.entryName = "isp";
        bool saved = false;
        ASSERT_EQ(m_ras.GetEntryDialParams(params, saved), kRasSuccess) << what;
        EXPECT_EQ(params.userName, user) << what;
        EXPECT_EQ(params.password, password) << what;
        EXPECT_EQ(saved, *password != '\0') << what;
    }
}

TEST_F(PppdRemoteAccessTest, UnreadableSecretsGiveAnEmptyPassword)
{
    m_fake.AddPeer("isp", "user ann\n");
    // The secrets "files" are folders: as unreadable as a file can be, even for root.
    std::filesystem::create_directory(m_fake.File("pap-secrets"));
    std::filesystem::create_directory(m_fake.File("chap-secrets"));
    RasDialParams params;
    params.entryName = "isp";
    bool saved = true;
    ASSERT_EQ(m_ras.GetEntryDialParams(params, saved), kRasSuccess);
    EXPECT_EQ(params.userName, "ann");
    EXPECT_EQ(params.password, "");
    EXPECT_FALSE(saved);
}

TEST_F(PppdRemoteAccessTest, OnlyAFileOfThePeersFolderIsAnEntry)
{
    m_fake.AddPeer("isp", "user ann\n");
    m_fake.WriteFile("outside", "user eve\n");
    std::filesystem::create_directory(m_fake.File("peers/folder"));
    for (const char *name : {"missing", "", ".", "..", "../outside", "folder", "isp/", "/isp"}) {
        RasDialParams params;
        params.entryName = name;
        bool saved = false;
        EXPECT_EQ(m_ras.GetEntryDialParams(params, saved), kPppdErrorNoSuchEntry) << name;
        RasConnHandle handle = 5;
        EXPECT_EQ(m_ras.Dial(params, handle, {}), kPppdErrorNoSuchEntry) << name;
        EXPECT_EQ(handle, kNoRasConn);
    }
    EXPECT_EQ(m_fake.Runs(), 0);
}

TEST_F(PppdRemoteAccessTest, EveryDocumentedExitStatusHasATextOfItsOwn)
{
    std::set<std::string> texts;
    for (std::uint32_t status = 1; status <= 19; ++status) {
        std::string text;
        ASSERT_EQ(m_ras.GetErrorString(status, text), kRasSuccess) << status;
        EXPECT_FALSE(text.empty()) << status;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 19u);
    for (const std::uint32_t code :
        {kPppdErrorNoSuchEntry, kPppdErrorEntryUnreadable, kPppdErrorCannotStart, kPppdErrorStopped,
            kPppdErrorAbandoned, kPppdErrorNoInterfaces}) {
        std::string text;
        EXPECT_EQ(m_ras.GetErrorString(code, text), kRasSuccess) << code;
        EXPECT_FALSE(text.empty()) << code;
    }
    for (const std::uint32_t code : {0u, 20u, 42u, 255u, 603u, 99999u}) {
        std::string text = "unchanged";
        EXPECT_NE(m_ras.GetErrorString(code, text), kRasSuccess) << code;
        EXPECT_EQ(text, "unchanged") << code;
    }
}

TEST_F(PppdRemoteAccessTest, ActiveConnectionsAreThePppInterfacesThatAreUp)
{
    const struct
    {
        const char *what;
        std::vector<std::tuple<const char *, int, bool>> interfaces;
        std::uint32_t count;
    } cases[] = {
        {"none", {}, 0},
        {"ethernet and loopback do not count", {{"eth0", 1, true}, {"lo", 772, true}}, 0},
        {"a PPP interface that is down", {{"ppp0", 512, false}}, 0},
        {"one up", {{"eth0", 1, true}, {"ppp0", 512, true}}, 1},
        {"a renamed one counts by its type", {{"isp", 512, true}, {"ppp1", 512, true}}, 2},
    };
    for (const auto &[what, interfaces, expected] : cases) {
        FakePppd fake;
        for (const auto &[name, type, up] : interfaces)
            fake.AddInterface(name, type, up);
        PppdRemoteAccess ras(fake.Paths());
        std::uint32_t count = 99;
        EXPECT_EQ(ras.EnumConnections(count), kRasSuccess) << what;
        EXPECT_EQ(count, expected) << what;
    }
}

TEST_F(PppdRemoteAccessTest, CountingFailsWithoutTheInterfaceFolder)
{
    PppdPaths paths = m_fake.Paths();
    paths.netDir = m_fake.File("no-sysfs");
    PppdRemoteAccess ras(paths);
    std::uint32_t count = 99;
    EXPECT_EQ(ras.EnumConnections(count), kPppdErrorNoInterfaces);
    EXPECT_EQ(count, 0u);
}

TEST(PppdRemoteAccessDial, DialCallsTheEntryWithAnExplicitArgumentList)
{
    using Caller = FakePppd::Caller;
    const struct
    {
        const char *what;
        Caller caller;
        std::vector<std::string> arguments;
        const char *linkName;
    } cases[] = {
        {"an ordinary user names no link, which pppd would refuse", Caller::OrdinaryUser,
            {"call", "my isp", "updetach", "user", "ann; rm -rf ~", "file", "/dev/fd/3"}, ""},
        {"root names the link", Caller::Root,
            {"call", "my isp", "updetach", "linkname", "dawnfetch", "user", "ann; rm -rf ~", "file",
                "/dev/fd/3"},
            "dawnfetch"},
    };
    for (const auto &[what, caller, arguments, linkName] : cases) {
        FakePppd fake(caller);
        fake.AddPeer("my isp", "user stored\n");
        fake.SetBehaviour("up ppp0");
        PppdRemoteAccess ras(fake.Paths());
        RasConnHandle handle = kNoRasConn;
        ASSERT_EQ(ras.Dial({"my isp", "ann; rm -rf ~", "secret"}, handle, {}), kRasSuccess) << what;
        ASSERT_EQ(fake.Runs(), 1) << what;
        EXPECT_EQ(fake.Arguments(1), arguments) << what;
        EXPECT_EQ(fake.LinkName(1), linkName) << what;
        EXPECT_GT(handle, 0) << what;
    }
}

TEST(PppdRemoteAccessDial, ThePasswordTravelsOnlyThroughThePrivateChannel)
{
    const std::string password = "pa55 \"w0rd\" #\\x";
    for (const FakePppd::Caller caller : {FakePppd::Caller::OrdinaryUser, FakePppd::Caller::Root}) {
        FakePppd fake(caller);
        fake.AddPeer("isp", "");
        fake.SetBehaviour("up ppp0");
        PppdRemoteAccess ras(fake.Paths());
        RasConnHandle handle = kNoRasConn;
        ASSERT_EQ(ras.Dial({"isp", "ann", password}, handle, {}), kRasSuccess);

        const std::vector<PppdOptionWord> options = SplitPppdOptionWords(fake.Options(1));
        ASSERT_EQ(options.size(), 2u) << fake.Options(1);
        EXPECT_EQ(options[0].text, "password");
        EXPECT_EQ(options[1].text, password);
        for (const std::string &argument : fake.Arguments(1))
            EXPECT_EQ(argument.find("pa55"), std::string::npos) << argument;
        EXPECT_EQ(fake.Environment(1).find("pa55"), std::string::npos);
        EXPECT_EQ(fake.Options(1).find("pa55"), std::string::npos);
    }
}

TEST(PppdRemoteAccessDial, TheHandleIsThePppdHoldingTheLinkAndHangingUpEndsIt)
{
    using Caller = FakePppd::Caller;
    const struct
    {
        const char *what;
        Caller caller;
        const char *otherLinkName;
        const char *pidFile;
    } cases[] = {
        {"an ordinary user's link, beside one without a name", Caller::OrdinaryUser, "",
            "run/ppp1.pid"},
        {"an ordinary user's link, beside a named one", Caller::OrdinaryUser, "provider",
            "run/ppp1.pid"},
        {"root's link, beside one without a name", Caller::Root, "", "run/ppp-dawnfetch.pid"},
    };
    for (const auto &[what, caller, otherLinkName, pidFile] : cases) {
        FakePppd fake(caller);
        fake.AddPeer("isp", "");
        const long other = fake.StartForeignLink(otherLinkName, "ppp0");
        ASSERT_GT(other, 0) << what;
        fake.SetBehaviour("up ppp1");
        PppdRemoteAccess ras(fake.Paths());
        RasConnHandle handle = kNoRasConn;
        ASSERT_EQ(ras.Dial({"isp", "ann", "pw"}, handle, {}), kRasSuccess) << what;
        EXPECT_GT(handle, 0) << what;
        EXPECT_EQ(handle, PidIn(fake, pidFile)) << what;
        EXPECT_EQ(handle, PidIn(fake, "run/ppp1.pid")) << what;
        EXPECT_NE(handle, other) << what;
        EXPECT_EQ(UpCount(ras), 2u) << what;

        ras.HangUp(handle);
        EXPECT_TRUE(Eventually([&] { return !fake.HungUp().empty(); })) << what;
        EXPECT_TRUE(Eventually([&] { return UpCount(ras) == 1; })) << what;
        // The link has gone: a second hang-up finds nothing to end, and the other link was never
        // the program's.
        ras.HangUp(handle);
        ras.HangUp(static_cast<RasConnHandle>(other));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(fake.HungUp(), std::vector<std::string> {"ppp1"}) << what;
        EXPECT_EQ(UpCount(ras), 1u) << what;
    }
}

TEST(PppdRemoteAccessDial, HangUpNeverEndsAnotherProgramsLink)
{
    for (const char *linkName : {"provider", ""}) {
        FakePppd fake;
        PppdRemoteAccess ras(fake.Paths());
        const long other = fake.StartForeignLink(linkName, "ppp3");
        ASSERT_GT(other, 0) << linkName;
        ras.HangUp(static_cast<RasConnHandle>(other));
        ras.HangUp(kNoRasConn);
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(fake.HungUp().empty()) << linkName;
        EXPECT_EQ(UpCount(ras), 1u) << linkName;
    }
}

TEST(PppdRemoteAccessDial, APppdThatNamesNoInterfaceHasDialledButGivesNoHandle)
{
    using Caller = FakePppd::Caller;
    const struct
    {
        const char *what;
        Caller caller;
        const char *behaviour;
        bool handle;
    } cases[] = {
        {"an ordinary user's pppd that prints nothing", Caller::OrdinaryUser, "up ppp0 silent",
            false},
        {"root's pppd needs to say nothing", Caller::Root, "up ppp0 silent", true},
    };
    for (const auto &[what, caller, behaviour, expectHandle] : cases) {
        FakePppd fake(caller);
        fake.AddPeer("isp", "");
        fake.SetBehaviour(behaviour);
        PppdRemoteAccess ras(fake.Paths());
        RasConnHandle handle = 5;
        EXPECT_EQ(ras.Dial({"isp", "ann", "pw"}, handle, {}), kRasSuccess) << what;
        EXPECT_EQ(handle != kNoRasConn, expectHandle) << what;
        EXPECT_EQ(UpCount(ras), 1u) << what;
    }
}

TEST(PppdRemoteAccessDial, APidFileThatNamesNoPppdIsNeverUsed)
{
    for (const FakePppd::Caller caller : {FakePppd::Caller::OrdinaryUser, FakePppd::Caller::Root}) {
        FakePppd fake(caller);
        fake.AddPeer("isp", "");
        // pppd says it uses ppp0 and ends; the pid files are left over from a killed pppd, and
        // their pid has since been given to a program that is not pppd.
        fake.SetBehaviour("say ppp0");
        const OtherProcess other;
        ASSERT_GT(other.Pid(), 0);
        fake.WriteFile("run/ppp0.pid", std::to_string(other.Pid()) + "\n");
        fake.WriteFile("run/ppp-dawnfetch.pid", std::to_string(other.Pid()) + "\nppp0\n");
        PppdRemoteAccess ras(fake.Paths());
        RasConnHandle handle = 5;
        EXPECT_EQ(ras.Dial({"isp", "ann", "pw"}, handle, {}), kRasSuccess);
        EXPECT_EQ(handle, kNoRasConn);
        ras.HangUp(static_cast<RasConnHandle>(other.Pid()));
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(other.HasEnded());
    }
}

TEST_F(PppdRemoteAccessTest, AFailedDialGivesPppdsExitStatusAndNoHandle)
{
    m_fake.AddPeer("isp", "");
    for (const std::uint32_t status : {1u, 8u, 16u, 19u, 42u}) {
        m_fake.SetBehaviour("exit " + std::to_string(status));
        RasConnHandle handle = 5;
        EXPECT_EQ(m_ras.Dial({"isp", "ann", "pw"}, handle, {}), status);
        EXPECT_EQ(handle, kNoRasConn);
    }
}

TEST(PppdRemoteAccessDial, AMissingPppdCannotBeStarted)
{
    FakePppd fake;
    fake.AddPeer("isp", "");
    PppdPaths paths = fake.Paths();
    paths.pppd = fake.File("bin/no-pppd");
    PppdRemoteAccess ras(paths);
    RasConnHandle handle = kNoRasConn;
    EXPECT_EQ(ras.Dial({"isp", "ann", "pw"}, handle, {}), kPppdErrorCannotStart);
    EXPECT_EQ(handle, kNoRasConn);
}

TEST_F(PppdRemoteAccessTest, AbandoningTheDialStopsPppdAtOnce)
{
    m_fake.AddPeer("isp", "");
    m_fake.SetBehaviour("hang");
    const auto start = std::chrono::steady_clock::now();
    RasConnHandle handle = 5;
    const std::uint32_t result = m_ras.Dial(
        {"isp", "ann", "pw"}, handle, [this] { return m_fake.WaitUntilWaiting(1, 0ms); });
    EXPECT_EQ(result, kPppdErrorAbandoned);
    EXPECT_EQ(handle, kNoRasConn);
    EXPECT_TRUE(m_fake.Stopped());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(PppdRemoteAccessDial, APppdThatIgnoresBeingToldToStopIsKilled)
{
    FakePppd fake;
    fake.AddPeer("isp", "");
    fake.SetBehaviour("hang stubborn");
    PppdRemoteAccess ras(fake.Paths(), 200ms);
    const auto start = std::chrono::steady_clock::now();
    RasConnHandle handle = 5;
    const std::uint32_t result =
        ras.Dial({"isp", "ann", "pw"}, handle, [&fake] { return fake.WaitUntilWaiting(1, 0ms); });
    EXPECT_EQ(result, kPppdErrorAbandoned);
    EXPECT_EQ(handle, kNoRasConn);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

} // namespace
