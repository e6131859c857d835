#include "PppdRemoteAccess.h"

#include "PppdErrors.h"
#include "PppdMessages.h"
#include "PppdOptionWords.h"
#include "TextFile.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// pppd reads the password option from this descriptor, as the file /dev/fd/3.
constexpr int kPasswordFd = 3;
constexpr const char *kPasswordFile = "/dev/fd/3";
// How often a running dial looks at pppd and at its caller's wish to break it off.
constexpr std::chrono::milliseconds kPollInterval {20};
// The longest process name the kernel keeps.
constexpr std::size_t kProcessNameLength = 15;
// How much of pppd's output is read at a time, and the most reads in one go: a pppd that prints
// without end can't hold the dial up.
constexpr std::size_t kOutputChunk = 4096;
constexpr int kMostReadsAtOnce = 64;

bool WriteAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A pipe that holds `text` and then ends; returns its read end (close-on-exec, above the
// descriptors the child gets), or -1. The text is far below a pipe's capacity, so writing it
// before anybody reads can't block.
int MakeFilledPipe(const std::string &text)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const bool written = WriteAll(ends[1], text);
    ::close(ends[1]);
    const int readEnd = written ? ::fcntl(ends[0], F_DUPFD_CLOEXEC, kPasswordFd + 1) : -1;
    ::close(ends[0]);
    return readEnd;
}

void CloseIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// A pipe for pppd's output. Both ends are close-on-exec and above the descriptors the child gets;
// the read end doesn't block. False when it can't be had.
bool MakeOutputPipe(int &readEnd, int &writeEnd)
{
    readEnd = -1;
    writeEnd = -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    readEnd = ::fcntl(ends[0], F_DUPFD_CLOEXEC, kPasswordFd + 1);
    writeEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kPasswordFd + 1);
    ::close(ends[0]);
    ::close(ends[1]);
    if (readEnd >= 0 && writeEnd >= 0 && ::fcntl(readEnd, F_SETFL, O_NONBLOCK) == 0)
        return true;
    CloseIfOpen(readEnd);
    CloseIfOpen(writeEnd);
    readEnd = -1;
    writeEnd = -1;
    return false;
}

// Hands what the output pipe holds just now to `messages`, without waiting for more.
void ReadOutput(int fd, PppdMessages &messages)
{
    char buffer[kOutputChunk];
    for (int reads = 0; reads < kMostReadsAtOnce;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nothing more for now, the end of the output, or a fault
        messages.Add({buffer, static_cast<std::size_t>(n)});
        ++reads;
    }
}

// Starts `args[0]` with `args` (no shell, the caller's environment), standard input on
// /dev/null, standard output and error on `outputFd`, `passwordFd` as descriptor 3 and no other
// descriptor of this process. Returns the child's pid, or -1.
pid_t Spawn(std::vector<std::string> &args, int passwordFd, int outputFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    ::posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    ::posix_spawn_file_actions_adddup2(&actions, passwordFd, kPasswordFd);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, kPasswordFd + 1);

    // The child starts with no signal blocked, the signals that stop pppd at their defaults,
    // and a process group of its own, away from the terminal's signals.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaultSignals;
    sigemptyset(&defaultSignals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD})
        sigaddset(&defaultSignals, signal);
    ::posix_spawnattr_setsigmask(&attributes, &noSignals);
    ::posix_spawnattr_setsigdefault(&attributes, &defaultSignals);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), ::environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// Waits for the child `pid` to end, reading its output from `outputFd` into `messages` and
// asking `abandon` now and then. Once it answers true the child is told to stop; when it has not
// stopped after `stopGrace`, it is killed together with what it started (its process group: a
// connect script, say). The output is read only as far as it has come when the child ends: what
// the child started may keep it open for as long as the link lasts. Returns false when the
// child's end could not be had.
bool WaitForChild(pid_t pid, int outputFd, const std::function<bool()> &abandon,
    std::chrono::milliseconds stopGrace, PppdMessages &messages, int &status, bool &abandoned)
{
    abandoned = false;
    std::chrono::steady_clock::time_point killAt;
    bool killed = false;
    for (;;) {
        ReadOutput(outputFd, messages);
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            ReadOutput(outputFd, messages);
            return true;
        }
        if (ended < 0 && errno != EINTR)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (!abandoned && abandon && abandon()) {
            abandoned = true;
            ::kill(pid, SIGTERM);
            killAt = now + stopGrace;
        } else if (abandoned && !killed && now >= killAt) {
            killed = true;
            ::kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// The number at the start of `text`, or 0.
long LeadingNumber(std::string_view text, int base)
{
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() ? value : 0;
}

} // namespace

PppdRemoteAccess::PppdRemoteAccess()
    : PppdRemoteAccess(PppdPaths())
{ }

PppdRemoteAccess::PppdRemoteAccess(PppdPaths paths, std::chrono::milliseconds stopGrace)
    : m_paths(std::move(paths))
    , m_phoneBook(m_paths.peersDir, m_paths.papSecrets, m_paths.chapSecrets)
    , m_stopGrace(stopGrace)
{ }

std::uint32_t PppdRemoteAccess::EnumEntries(
    std::vector<std::string> &names, std::uint32_t &bufferBytes, std::uint32_t &count)
{
    names.clear();
    std::vector<std::string> entries = m_phoneBook.EntryNames();
    count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t needed = kRasEntryNameBytes * count;
    if (bufferBytes < needed) {
        bufferBytes = needed;
        return kRasErrorBufferTooSmall;
    }
    names = std::move(entries);
    return kRasSuccess;
}

std::uint32_t PppdRemoteAccess::GetEntryDialParams(RasDialParams &params, bool &passwordSaved)
{
    PppdPhoneBook::Entry entry;
    const std::uint32_t result = m_phoneBook.ReadEntry(params.entryName, entry);
    passwordSaved = !entry.password.empty();
    if (result != kRasSuccess)
        return result;
    params.userName = std::move(entry.userName);
    params.password = std::move(entry.password);
    return kRasSuccess;
}

std::uint32_t PppdRemoteAccess::EnumConnections(std::uint32_t &count)
{
    count = 0;
    std::error_code error;
    std::filesystem::directory_iterator it(m_paths.netDir, error);
    if (error)
        return kPppdErrorNoInterfaces;
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string type;
        std::string flags;
        if (!ReadTextFile((it->path() / "type").string(), type)
            || !ReadTextFile((it->path() / "flags").string(), flags))
            continue;
        if (LeadingNumber(type, 10) == ARPHRD_PPP && (LeadingNumber(flags, 16) & IFF_UP) != 0)
            ++count;
    }
    return error ? kPppdErrorNoInterfaces : kRasSuccess;
}

std::uint32_t PppdRemoteAccess::Dial(
    const RasDialParams &params, RasConnHandle &handle, const std::function<bool()> &abandon)
{
    handle = kNoRasConn;
    if (!m_phoneBook.HasEntry(params.entryName))
        return kPppdErrorNoSuchEntry;

    int outputFd = -1;
    int outputWriteEnd = -1;
    if (!MakeOutputPipe(outputFd, outputWriteEnd))
        return kPppdErrorCannotStart;
    const int passwordFd =
        MakeFilledPipe("password " + QuotePppdOptionWord(params.password) + "\n");
    pid_t pid = -1;
    if (passwordFd >= 0) {
        std::vector<std::string> args = {m_paths.pppd, "call", params.entryName, "updetach"};
        if (m_paths.privileged)
            args.insert(args.end(), {"linkname", kLinkName});
        args.insert(args.end(), {"user", params.userName, "file", kPasswordFile});
        pid = Spawn(args, passwordFd, outputWriteEnd);
    }
    CloseIfOpen(passwordFd);
    ::close(outputWriteEnd);
    if (pid < 0) {
        ::close(outputFd);
        return kPppdErrorCannotStart;
    }

    PppdMessages messages;
    int status = 0;
    bool abandoned = false;
    const bool ended =
        WaitForChild(pid, outputFd, abandon, m_stopGrace, messages, status, abandoned);
    ::close(outputFd);
    if (!ended)
        return kPppdErrorStopped;
    // A pppd that has reached the up state before it was told to stop holds the link all the
    // same: the dial has succeeded.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        handle = TakeLinkPppd(messages.Interface());
        return kRasSuccess;
    }
    if (abandoned)
        return kPppdErrorAbandoned;
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    return kPppdErrorStopped;
}

std::uint32_t PppdRemoteAccess::GetErrorString(std::uint32_t code, std::string &text)
{
    const char *known = PppdErrorText(code);
    if (!known)
        return kPppdErrorNoText;
    text = known;
    return kRasSuccess;
}

void PppdRemoteAccess::HangUp(RasConnHandle handle)
{
    if (handle <= 0)
        return;
    std::lock_guard lock(m_linksMutex);
    const auto link = m_links.find(handle);
    if (link == m_links.end())
        return;
    const std::string pidFile = link->second;
    m_links.erase(link);
    // pppd removes its pid files when it ends; a file left behind by a pppd that was killed
    // could name a pid that some other program has been given since, hence both checks.
    if (ReadPid(pidFile) == handle && IsPppd(handle))
        ::kill(static_cast<pid_t>(handle), SIGTERM);
}

std::string PppdRemoteAccess::LinkPidFile(const std::string &interface) const
{
    const std::filesystem::path runDir(m_paths.runDir);
    if (m_paths.privileged)
        return (runDir / ("ppp-" + std::string(kLinkName) + ".pid")).string();
    if (interface.empty())
        return {};
    return (runDir / (interface + ".pid")).string();
}

RasConnHandle PppdRemoteAccess::TakeLinkPppd(const std::string &interface)
{
    const std::string pidFile = LinkPidFile(interface);
    if (pidFile.empty())
        return kNoRasConn;
    const RasConnHandle pid = ReadPid(pidFile);
    if (pid == kNoRasConn || !IsPppd(pid))
        return kNoRasConn;
    std::lock_guard lock(m_linksMutex);
    // Links that have ended without a hang-up are forgotten here.
    std::erase_if(m_links, [this](const auto &link) { return ReadPid(link.second) != link.first; });
    m_links[pid] = pidFile;
    return pid;
}

RasConnHandle PppdRemoteAccess::ReadPid(const std::string &pidFile) const
{
    std::string text;
    if (!ReadTextFile(pidFile, text))
        return kNoRasConn;
    const long pid = LeadingNumber(text, 10);
    return pid > 0 ? static_cast<RasConnHandle>(pid) : kNoRasConn;
}

bool PppdRemoteAccess::IsPppd(RasConnHandle pid) const
{
    std::string name;
    if (!ReadTextFile("/proc/" + std::to_string(pid) + "/comm", name))
        return false;
    if (name.ends_with('\n'))
        name.pop_back();
    const std::string expected =
        std::filesystem::path(m_paths.pppd).filename().string().substr(0, kProcessNameLength);
    return name == expected;
}
