// dawnfetch-browser-host as the browser runs it: frames written to its input, its answers read
// from its output, the program on a session bus of the test's own. A good link becomes an entry
// of the first program's download list, and its cookies, referrer and user agent go with that
// entry's requests alone, never into the list's file in the clear; every frame the host refuses
// is answered with its reason and adds nothing; where no program runs, the host starts one.

#include "app/ApplicationBus.h"
#include "app/CDownView.h"
#include "app/CMainFrame.h"
#include "app/CNimbApp.h"
#include "schedule/DownloadListRunner.h"
#include "settings/DataProtector.h"
#include "settings/FileSettingsStore.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/app/TestHome.h"
#include "tests/desktop/PrivateBus.h"
#include "tests/support/FakeRemoteAccess.h"
#include "tests/support/Files.h"
#include "tests/support/SpawnProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/servers/Loopback.h"
#include "tests/support/servers/NginxServer.h"
#include "tests/support/servers/TestAuthority.h"
#include "tests/support/servers/TestFiles.h"

#include <QDBusConnectionInterface>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// FirstProgram claims this name on the test's bus, and the last test asks the bus which process
// owns it, so it has to match the name that the host calls.
const QString kAppId = QStringLiteral("com.orrinsoftware.dawnfetch");

// Browsers put the length before each native message in the machine's own byte order, so the
// integer's bytes are copied as they lie in memory. On a little-endian machine Frame("{}") is the
// six bytes 02 00 00 00 7B 7D.
std::string Frame(std::string_view message)
{
    const auto length = static_cast<std::uint32_t>(message.size());
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame + std::string(message);
}

// A length with no message behind it, for frames that promise more than they bring. The caller
// appends whatever part of the body should still arrive.
std::string LengthOnly(std::uint32_t length)
{
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame;
}

// An address on loopback where nothing answers: a download of it fails without leaving the
// machine.
std::string LoopbackAddress(const std::string &name)
{
    // Each call asks for a port again, so a second call with the same name may give another
    // address. Tests keep the string they sent and compare with that.
    return "http://127.0.0.1:" + std::to_string(FindFreePort("127.0.0.1")) + "/" + name;
}

// The host run once: `input` written to it and its input closed, the frames it wrote back read
// while this program's events go on (the first program answers on them), its exit status.
struct HostRun
{
    std::vector<std::string> answers;
    // Stays -1 when the pipes or the process could not be made, so such a run matches neither of
    // the exit statuses the tests expect, 0 and 1.
    int exitCode = -1;
};

// Writes the input in one go, closes it so that the host sees its end, then gathers output until
// the host closes its side or the time is up. The input is written before anything is read and
// before events run again, so it should stay small enough for the pipe to take without the host's
// help.
HostRun RunHost(const std::string &input, const std::vector<std::string> &environment)
{
    HostRun run;
    int toHost[2];
    int fromHost[2];
    // Without O_CLOEXEC the host would inherit the write end of its own input and would never see
    // that input end.
    if (::pipe2(toHost, O_CLOEXEC) != 0 || ::pipe2(fromHost, O_CLOEXEC) != 0)
        return run;
    const TempDir errors;
    const int errorFile =
        ::open(errors.File("stderr").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // This process closes its copies of the host's ends right after the start. While fromHost[1]
    // stayed open here, read could not return 0 and the loop below would run until its deadline.
    const pid_t pid =
        SpawnProgramOn({DAWNFETCH_BROWSER_HOST}, environment, toHost[0], fromHost[1], errorFile);
    ::close(toHost[0]);
    ::close(fromHost[1]);
    ::close(errorFile);
    if (pid <= 0) {
        ::close(toHost[1]);
        ::close(fromHost[0]);
        return run;
    }
    // The host may stop reading before the end (a frame too large): what it leaves is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored, a host that has already gone makes this write return -1 instead of
    // ending the test program. The result is dropped because the answers and the exit status tell
    // what happened.
    const ssize_t written = ::write(toHost[1], input.data(), input.size());
    static_cast<void>(written);
    ::close(toHost[1]);
    ::fcntl(fromHost[0], F_SETFL, O_NONBLOCK);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The descriptor does not block, so read has three outcomes: bytes to keep, 0 once the host's
    // side is closed, or -1 while nothing is there yet. A blocking read would hang, since the host
    // may be waiting for an answer from the FirstProgram that lives in this same thread.
    for (;;) {
        char buffer[4096];
        const ssize_t got = ::read(fromHost[0], buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0 || std::chrono::steady_clock::now() > deadline)
            break;
        // Runs the Qt event loop for a moment, which is when the first program receives the host's
        // call and replies to it.
        QTest::qWait(5);
    }
    ::close(fromHost[0]);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // An end by signal is told as 128 plus its number. A host that had to be killed gives 128 + 9
    // = 137 and cannot pass for one that ended by itself with 0 or 1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    for (std::size_t at = 0; output.size() - at >= 4;) {
        std::uint32_t length = 0;
        std::memcpy(&length, output.data() + at, sizeof length);
        run.answers.push_back(output.substr(at + 4, length));
        at += 4 + length;
    }
    return run;
}

// The program as main() makes it, its download list held so that nothing in it starts.
struct FirstProgram
{
    // The order matters: the setting is stored before the program opens its settings, the bus name
    // is claimed and the link handler set before InitInstance, and the list is stopped last
    // because it is reached through the main frame. The lambda keeps this pointer, so the object
    // must stay where it was made.
    explicit FirstProgram(PrivateBus &bus)
        : instance(bus.NewConnection(), kAppId)
    {
        home.OpenSettings()->WriteString("Dawnfetch", "isDialUp", "NO");
        app = std::make_unique<CNimbApp>(AppServices {
            .startSocketLayer = [] { return true; },
            .openSettings = [this] { return home.OpenSettings(); },
            .messages = messages,
            .openConnectionDialog = [](auto &&...) {},
            .openProxyDialog = [](auto &&...) {},
            .lockKeys = [] { return nullptr; },
            .remoteAccess = remoteAccess,
        });
        // Any other role would mean that the name already had an owner and that links would not
        // arrive here, so the tests check this flag before they run the host.
        started = instance.Start({}, {}) == ApplicationBus::Role::First;
        // Bound to the plain pointer, so the handler may be called only while app is alive.
        instance.onBrowserLink = std::bind_front(&CNimbApp::OnBrowserLink, app.get());
        initialised = app->InitInstance();
        if (initialised)
            List().StopList();
    }

    // Reaches through the main frame and its view, so it may be used only after initialised is
    // true.
    DownloadListRunner &List() const { return app->MainFrame()->View()->List(); }

    // An empty list counts as not done, since all_of is true for no entries and a wait on it would
    // end at once. An entry that fails keeps this false, so the wait runs into its timeout.
    bool AllDone() const
    {
        const std::vector<ListEntry> &entries = List().List().entries;
        return !entries.empty()
            && std::all_of(entries.begin(), entries.end(),
                [](const ListEntry &entry) { return entry.state == EntryState::Done; });
    }

    // Reads the file anew at each call, so it shows what has been saved by then. A file that
    // cannot be opened gives an empty text.
    std::string ListFileText() const
    {
        std::ifstream file(home.File("Dawnfetch.list"));
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Gives the addresses in list order, so comparing the whole vector also catches an entry too
    // many or out of place.
    std::vector<std::string> Addresses() const
    {
        std::vector<std::string> addresses;
        for (const ListEntry &entry : List().List().entries)
            addresses.push_back(entry.address);
        return addresses;
    }

    // Members are destroyed in reverse order: the program goes first, while the bus connection,
    // the fakes and the home folder it was handed still exist. Keep app below them.
    TestHome home;
    FakeMessageBoxes messages;
    FakeRemoteAccess remoteAccess;
    ApplicationBus instance;
    std::unique_ptr<CNimbApp> app;
    bool started = false;
    bool initialised = false;
};

// Ends the program that the host started, which is no child of the test's.
struct ProgramGuard
{
    // Has to be a real process id, since kill takes 0 for the caller's own process group and -1
    // for every process it may signal. The test checks the bus's reply before it makes the guard.
    pid_t pid;
    ~ProgramGuard() { ::kill(pid, SIGKILL); }
};

// A link message as the extension sends it, with the cookies the browser holds for 127.0.0.1:
// one for a path of the file's, one for the whole host, a Secure one, one of another site and
// one for another path.
std::string LinkWithCookies(const std::string &address, const std::string &referrer)
{
    // The values differ from one another, so a cookie can be told by its value in a request or in
    // the list file. Both arguments are pasted in without escaping and must hold no quote or
    // backslash.
    return "{\"url\": \"" + address + "\", \"referrer\": \"" + referrer
        + "\", \"userAgent\": \"Mozilla/5.0 (X11; Test)\", \"cookies\": ["
          "{\"name\": \"session\", \"value\": \"s3cr3t\", \"domain\": \"127.0.0.1\", "
          "\"path\": \"/private\", \"secure\": false, \"hostOnly\": true}, "
          "{\"name\": \"wide\", \"value\": \"wh0leh0st\", \"domain\": \"127.0.0.1\", \"path\": "
          "\"/\", "
          "\"secure\": false, \"hostOnly\": true}, "
          "{\"name\": \"tls\", \"value\": \"tl5only\", \"domain\": \"127.0.0.1\", \"path\": \"/\", "
          "\"secure\": true, \"hostOnly\": true}, "
          "{\"name\": \"stranger\", \"value\": \"t1\", \"domain\": \"other.example\", "
          "\"path\": \"/\", \"secure\": false, \"hostOnly\": true}, "
          "{\"name\": \"narrow\", \"value\": \"n1\", \"domain\": \"127.0.0.1\", "
          "\"path\": \"/elsewhere\", \"secure\": false, \"hostOnly\": true}]}";
}

// The exact bytes of a refusal, without blanks, because answers are compared as text. The reason
// is not escaped here, so it must need no escaping in JSON.
std::string Refusal(const std::string &error)
{
    return "{\"ok\":false,\"error\":\"" + error + "\"}";
}

} // namespace

// Each test makes a bus of its own and passes its address to the host, so a Dawnfetch running in
// the user's session is neither reached nor disturbed. The bus is declared before the program so
// that it outlives it.
class BrowserHostTest : public QObject
{
    Q_OBJECT

private slots:
    void aGoodLinkBecomesAnEntryOfTheDownloadList()
    {
        PrivateBus bus;
        FirstProgram first(bus);
        QVERIFY(first.started);
        QVERIFY(first.initialised);
        const std::string address = LoopbackAddress("file.zip");
        const std::string message = "{\"url\": \"" + address
            + "\", \"referrer\": \"http://127.0.0.1/page.html\", \"userAgent\": \"Mozilla/5.0 "
              "(X11)\", \"cookies\": [{\"name\": \"session\", \"value\": \"s3cr3t\", \"domain\": "
              "\"127.0.0.1\", \"path\": \"/\", \"secure\": false, \"hostOnly\": true}]}";
        // Two links over one connection, as a port the extension keeps open sends them.
        const std::string second = LoopbackAddress("second.iso");
        const HostRun run = RunHost(Frame(message) + Frame("{\"url\": \"" + second + "\"}"),
            {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "PATH=/usr/bin:/bin"});
        QCOMPARE(run.answers, (std::vector<std::string> {"{\"ok\":true}", "{\"ok\":true}"}));
        QCOMPARE(run.exitCode, 0);
        // The entries follow the order of the frames, and the second shows that a message with
        // nothing but an address is enough.
        QCOMPARE(first.Addresses(), (std::vector<std::string> {address, second}));
        QVERIFY(first.messages.shown.empty());
    }

    void theLinksCookiesReferrerAndUserAgentGoOnlyWhereTheyMay()
    {
        TestAuthority authority;
        // The downloads are made by the program in this process, not by the host, so the test
        // authority has to be trusted here.
        authority.TrustInThisProcess();
        NginxServer nginx({{authority.Server(TestAuthority::Certificate::Valid).certificate,
                              authority.Server(TestAuthority::Certificate::Valid).key}},
            "127.0.0.1", [](int port, const std::vector<int> &) {
                const std::string plain = std::to_string(port);
                // Sends the download to the same server under another host name. The new path lies
                // under /private, where the session cookie would fit, so its absence there can
                // come only from the change of host.
                return "location = /moved { return 302 http://localhost:" + plain
                    + "/private/other.bin; }";
            });
        std::filesystem::create_directories(nginx.RootDir() / "private");
        // One content for the four files, so each saved copy can be compared with the same string.
        const std::string bytes = TestFileBytes(100000, 37);
        for (const char *name : {"private/file.bin", "private/other.bin", "tls.bin", "plain.bin"})
            std::ofstream(nginx.RootDir() / name, std::ios::binary) << bytes;
        const std::string plain = "http://127.0.0.1:" + std::to_string(nginx.Port());
        const std::string secure = "https://127.0.0.1:" + std::to_string(nginx.TlsPort(0));

        PrivateBus bus;
        FirstProgram first(bus);
        QVERIFY(first.started);
        QVERIFY(first.initialised);
        // Each link tries one rule: cookies by path and a page address with a fragment, a redirect
        // to another host, a Secure cookie over https, and an https page that leads to a plain
        // http file.
        const HostRun run =
            RunHost(Frame(LinkWithCookies(plain + "/private/file.bin", plain + "/page.html#top"))
                    + Frame(LinkWithCookies(plain + "/moved", plain + "/page.html"))
                    + Frame(LinkWithCookies(secure + "/tls.bin", secure + "/page.html"))
                    + Frame(LinkWithCookies(plain + "/plain.bin", secure + "/page.html")),
                {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "PATH=/usr/bin:/bin"});
        QCOMPARE(run.answers, (std::vector<std::string>(4, "{\"ok\":true}")));

        // Kept sealed with the entries while they wait, never in the clear.
        const std::string waiting = first.ListFileText();
        // This line has to be found first: the loop below looks for words that must be missing,
        // and an empty or unreadable file would pass it.
        QVERIFY2(waiting.find("\nsecrets protected1:") != std::string::npos, waiting.c_str());
        for (const char *clear : {"s3cr3t", "wh0leh0st", "Mozilla", "page.html", "session"})
            QVERIFY2(waiting.find(clear) == std::string::npos, clear);

        // The list has been held since FirstProgram was made, which gave the test time to look at
        // the waiting entries. From here on their secrets are used and then dropped.
        first.List().StartList();
        QTRY_VERIFY_WITH_TIMEOUT(first.AllDone(), 60000);
        // The redirected download keeps the name from its link, "moved", not the name other.bin of
        // the place it was sent to.
        for (const char *name : {"file.bin", "moved", "tls.bin", "plain.bin"})
            QVERIFY(ReadFileText(first.home.File(std::string("Desktop/") + name)) == bytes);

        const std::string agent = "Mozilla/5.0 (X11; Test)";
        // Four entries make five requests, as the redirect adds one. The cookie with the longer
        // path stands first, so session (/private) comes before wide (/), while wide and tls share
        // a path and keep the message's order. A "-" stands where the header was not sent.
        QCOMPARE(nginx.HeaderLines(6),
            (std::vector<std::string> {
                // The host's cookies by path; none of another site, another path, or Secure
                // over http; the page without its fragment.
                "127.0.0.1|GET /private/file.bin HTTP/1.1|session=s3cr3t; wide=wh0leh0st|" + plain
                    + "/page.html|" + agent,
                // A redirect to another host: no cookie there.
                "127.0.0.1|GET /moved HTTP/1.1|wide=wh0leh0st|" + plain + "/page.html|" + agent,
                "localhost|GET /private/other.bin HTTP/1.1|-|" + plain + "/page.html|" + agent,
                // Secure inside TLS; from an https page to plain http, no referrer.
                "127.0.0.1|GET /tls.bin HTTP/1.1|wide=wh0leh0st; tls=tl5only|" + secure
                    + "/page.html|" + agent,
                "127.0.0.1|GET /plain.bin HTTP/1.1|wide=wh0leh0st|-|" + agent,
            }));
        // Gone once the entries are done.
        QVERIFY2(first.ListFileText().find("secrets") == std::string::npos,
            first.ListFileText().c_str());
    }

    void aLinksUserPartIsTakenOutAndALongLinkIsKeptWhole()
    {
        PrivateBus bus;
        FirstProgram first(bus);
        QVERIFY(first.started);
        QVERIFY(first.initialised);
        const std::string address = LoopbackAddress("file.zip");
        const std::string withUser = "http://anne:2468@" + address.substr(7);
        // Fills the address up to exactly 2048 characters. With a five-digit port, address has 31,
        // so one "?" and 2016 times "q" follow: 31 + 1 + 2016 = 2048.
        const std::string longest = address + "?" + std::string(2048 - address.size() - 1, 'q');
        const HostRun run = RunHost(
            Frame("{\"url\": \"" + withUser + "\"}") + Frame("{\"url\": \"" + longest + "\"}"),
            {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "PATH=/usr/bin:/bin"});
        QCOMPARE(run.answers, (std::vector<std::string>(2, "{\"ok\":true}")));
        QCOMPARE(first.Addresses(), (std::vector<std::string> {address, longest}));
        const std::string list = first.ListFileText();
        QVERIFY2(list.find("2468") == std::string::npos && list.find("anne") == std::string::npos,
            list.c_str());
    }

    // The exit status tells two kinds of refusal apart. After a frame that was read whole the host
    // ends with 0; after one that is too large or cut short it ends with 1, since the start of a
    // next frame can no longer be found.
    void framesTheHostCannotTakeAreAnsweredAndAddNothing_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("exitCode");
        // Takes std::string because some inputs hold zero bytes, which a plain C string would end
        // at.
        const auto row = [](const char *name, const std::string &input, const std::string &answer,
                             int exitCode) {
            QTest::newRow(name) << QByteArray::fromStdString(input)
                                << QString::fromStdString(answer) << exitCode;
        };
        // A length of 0 is still a whole frame: its empty text is refused as JSON and not taken
        // for the end of the input.
        row("zero length", Frame(""), Refusal("The message is not JSON"), 0);
        // The length claims almost 4 GiB while seven bytes follow, so the refusal has to come from
        // the length alone, without waiting for the rest.
        row("a huge length",
            LengthOnly(0xFFFFFFF0) + "{\"url\":", Refusal("The message is larger than 1 MiB"), 1);
        // 1048577, the smallest length that is refused for its size.
        row("one byte above 1 MiB", LengthOnly(1024 * 1024 + 1),
            Refusal("The message is larger than 1 MiB"), 1);
        // 200 bytes are promised and 26 come before the input ends.
        row("cut short in the message", LengthOnly(200) + "{\"url\": \"http://127.0.0.1/",
            Refusal("The message is cut short"), 1);
        // Two of the four length bytes. The explicit size keeps the zero byte, at which the
        // literal would otherwise end.
        row("cut short in the length", std::string("\x10\x00", 2),
            Refusal("The message is cut short"), 1);
        row("invalid UTF-8", Frame("{\"url\": \"http://127.0.0.1/\xFF.zip\"}"),
            Refusal("The message is not UTF-8 text"), 0);
        row("not JSON", Frame("url=http://127.0.0.1/a.zip"), Refusal("The message is not JSON"), 0);
        row("javascript:", Frame("{\"url\": \"javascript:alert(document.cookie)\"}"),
            Refusal("Dawnfetch downloads only http, https and ftp addresses"), 0);
        // The doubled backslashes put the JSON escapes \r\n into the message, so the line break
        // appears only once the JSON is decoded. A raw break would be refused earlier, as not
        // JSON.
        row("a line break in a cookie",
            Frame("{\"url\": \"http://127.0.0.1/a.zip\", \"cookies\": [{\"name\": \"a\", "
                  "\"value\": \"b\\r\\nHost: x\", \"domain\": \"127.0.0.1\"}]}"),
            Refusal("The cookies are not valid"), 0);
        // The program's own check, in its own words.
        row("an address the program refuses", Frame("{\"url\": \"http://\"}"),
            Refusal("Empty hostname"), 0);
    }

    void framesTheHostCannotTakeAreAnsweredAndAddNothing()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, answer);
        QFETCH(int, exitCode);
        PrivateBus bus;
        FirstProgram first(bus);
        QVERIFY(first.started);
        QVERIFY(first.initialised);
        const HostRun run = RunHost(input.toStdString(),
            {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "PATH=/usr/bin:/bin"});
        // Exactly one answer is expected, also where the host gives up on its input: the reason is
        // written before it ends.
        QCOMPARE(run.answers, (std::vector<std::string> {answer.toStdString()}));
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(first.Addresses().empty());
        QVERIFY(first.messages.shown.empty());
    }

    void whereNoProgramRunsTheHostStartsOneThatTakesTheLink()
    {
        PrivateBus bus;
        const TempDir home;
        const std::string config = home.File(".config");
        const std::string folder = config + "/Orrin Software Corporation";
        // Stored under the folder that XDG_CONFIG_HOME names below, before the host runs, so that
        // the started program finds it there.
        FileSettingsStore(folder + "/Dawnfetch.conf",
            std::make_shared<DataProtector>(home.File("settings.key"), Keyring()))
            .WriteString("Dawnfetch", "isDialUp", "NO");
        const std::string address = LoopbackAddress("started.zip");
        // The home and config folders lead into the temporary folder, which keeps the user's own
        // settings and list out of the test. The offscreen platform lets the started program run
        // without a display.
        const HostRun run = RunHost(Frame("{\"url\": \"" + address + "\"}"),
            {"DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), "PATH=/usr/bin:/bin",
                "HOME=" + home.Path().string(), "XDG_CONFIG_HOME=" + config,
                "QT_QPA_PLATFORM=offscreen"});
        // The program outlives the host, in a session of its own.
        QDBusConnectionInterface &names = *bus.Connection().interface();
        // No FirstProgram is made on this bus, so whoever owns the name now was started by way of
        // the host.
        const QDBusReply<uint> pid = names.servicePid(kAppId);
        QVERIFY(pid.isValid());
        // Made as soon as the process id is known: a QVERIFY or QCOMPARE that fails returns from
        // the test at once, and the destructor still ends the program.
        const ProgramGuard program {static_cast<pid_t>(pid.value())};
        QVERIFY(::getsid(program.pid) != ::getsid(0));
        QCOMPARE(run.answers, (std::vector<std::string> {"{\"ok\":true}"}));
        // The entry lives in another process, so the saved list is the place where the test can
        // see it.
        std::ifstream listFile(folder + "/Dawnfetch.list");
        const std::string list {
            std::istreambuf_iterator<char>(listFile), std::istreambuf_iterator<char>()};
        QVERIFY2(list.find(address) != std::string::npos, list.c_str());
    }
};

// Makes the Qt application that the program's windows and the event handling in RunHost need. The
// moc file is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(BrowserHostTest)
#include "BrowserHostTest.moc"
