#include "browser/host/ProgramHandOver.h"

#include "browser/host/HostTexts.h"
#include "desktop/BusConnection.h"

#include <thread>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr const char *kServiceUnknown = "org.freedesktop.DBus.Error.ServiceUnknown";
constexpr const char *kNameHasNoOwner = "org.freedesktop.DBus.Error.NameHasNoOwner";
constexpr auto kBusCallTimeout = 5s;
constexpr auto kNamePollInterval = 100ms;

BusValue TextEntry(const char *key, const std::string &text)
{
    return BusEntry("sv", BusValues(std::string(key), BusVariant("s", text)));
}

BusValue FlagEntry(const char *key, bool flag)
{
    return BusEntry("sv", BusValues(std::string(key), BusVariant("b", flag)));
}

BusValue LinkDictionary(const BrowserLink &link)
{
    std::vector<BusValue> cookies;
    for (const Cookie &cookie : link.cookies) {
        cookies.push_back(BusArray("{sv}",
            BusValues(TextEntry(kCookieNameKey, cookie.name),
                TextEntry(kCookieValueKey, cookie.value),
                TextEntry(kCookieDomainKey, cookie.domain), TextEntry(kCookiePathKey, cookie.path),
                FlagEntry(kCookieSecureKey, cookie.secure),
                FlagEntry(kCookieHostOnlyKey, cookie.hostOnly))));
    }
    return BusArray("{sv}",
        BusValues(TextEntry(kLinkAddressKey, link.address),
            TextEntry(kLinkReferrerKey, link.referrer),
            TextEntry(kLinkUserAgentKey, link.userAgent),
            BusEntry("sv",
                BusValues(std::string(kLinkCookiesKey),
                    BusVariant("aa{sv}", BusArray("a{sv}", std::move(cookies)))))));
}

enum class Handed { Added, NoProgram, Failed };

Handed CallProgram(BusConnection &bus, const BrowserLink &link, std::string &error)
{
    const std::optional<std::vector<BusValue>> reply =
        bus.Call({kProgramBusName, kProgramObjectPath, kApplicationInterface, "ActivateAction"},
            BusValues(std::string(kDownloadLinkAction),
                BusArray("v", BusValues(BusVariant("a{sv}", LinkDictionary(link)))),
                BusArray("{sv}", {})),
            kLinkAnswerTimeout);
    if (reply)
        return Handed::Added;
    if (bus.LastError() == kServiceUnknown || bus.LastError() == kNameHasNoOwner)
        return Handed::NoProgram;
    error = bus.LastError() == kLinkRefusedError && !bus.LastErrorMessage().empty()
        ? bus.LastErrorMessage()
        : HostTexts::kNoAnswer;
    return Handed::Failed;
}

bool ProgramOnBus(BusConnection &bus)
{
    const std::optional<std::vector<BusValue>> reply = bus.Call(
        {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner"},
        BusValues(std::string(kProgramBusName)), kBusCallTimeout);
    return reply && !reply->empty() && std::holds_alternative<bool>(reply->front())
        && std::get<bool>(reply->front());
}

// Starts `program --minimized` in a session of its own, its input and output on /dev/null (the
// host's own are the browser's pipes), as a grandchild that nothing here waits for.
bool StartProgram(const std::string &program)
{
    if (::access(program.c_str(), X_OK) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        char minimized[] = "--minimized";
        std::string path = program;
        char *const argv[] = {path.data(), minimized, nullptr};
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string HandToProgram(const BrowserLink &link, const std::string &program)
{
    const std::unique_ptr<BusConnection> bus = BusConnection::Open(BusConnection::Bus::Session);
    if (!bus)
        return HostTexts::kNoSessionBus;
    std::string error;
    const Handed handed = CallProgram(*bus, link, error);
    if (handed == Handed::Added)
        return {};
    if (handed == Handed::Failed)
        return error;
    if (!StartProgram(program))
        return HostTexts::kNotStarted;
    const auto deadline = std::chrono::steady_clock::now() + kProgramStartTimeout;
    while (!ProgramOnBus(*bus)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return HostTexts::kNotStarted;
        std::this_thread::sleep_for(kNamePollInterval);
    }
    if (CallProgram(*bus, link, error) == Handed::Added)
        return {};
    return error.empty() ? HostTexts::kNoAnswer : error;
}

std::string ProgramBesideHost()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    const std::string path(self, static_cast<std::size_t>(length));
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (std::string beside = folder + "dawnfetch"; ::access(beside.c_str(), X_OK) == 0)
        return beside;
    return folder + DAWNFETCH_PROGRAM_FROM_HOST;
}
