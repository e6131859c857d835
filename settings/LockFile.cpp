#include "settings/LockFile.h"

#include "system/Files.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Looked at again every few milliseconds: a holder keeps a lock only for one change of the file.
constexpr std::chrono::milliseconds kRetryPause {5};

std::string FirstLine(const char *path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string MachineId()
{
    std::string id = FirstLine("/etc/machine-id");
    return id.empty() ? FirstLine("/var/lib/dbus/machine-id") : id;
}

// The name of the program running as `pid`, from its executable; empty when unknown.
std::string ProgramName(pid_t pid)
{
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    std::string path(target, static_cast<std::size_t>(length));
    if (path.ends_with(" (deleted)"))
        path.resize(path.size() - 10);
    return path.substr(path.find_last_of('/') + 1);
}

std::string Contents()
{
    return std::to_string(::getpid()) + '\n' + ProgramName(::getpid()) + '\n' + HostName() + '\n'
        + MachineId() + '\n' + FirstLine("/proc/sys/kernel/random/boot_id") + '\n';
}

// More than a lock file of ours or of QLockFile ever holds.
constexpr std::size_t kMostLockBytes = 4096;

bool IsStale(const std::string &path)
{
    std::string text;
    if (ReadRegularFile(path, kMostLockBytes, text) != RegularFileRead::Read)
        return false;
    std::istringstream in(text);
    std::string pidText;
    std::string program;
    std::string host;
    std::string machine;
    std::getline(in, pidText);
    std::getline(in, program);
    std::getline(in, host);
    std::getline(in, machine);
    char *end = nullptr;
    const long pid = std::strtol(pidText.c_str(), &end, 10);
    const bool sameMachine =
        (host.empty() || host == HostName()) && (machine.empty() || machine == MachineId());
    if (pid > 0 && end && *end == '\0' && sameMachine) {
        if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)
            return true; // its holder has ended
        const std::string running = ProgramName(static_cast<pid_t>(pid));
        if (!running.empty() && running != program.substr(program.find_last_of('/') + 1))
            return true; // the process id now belongs to another program
    }
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto age = std::chrono::system_clock::now()
        - std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
    return age > LockFile::kStaleAfter || age < -LockFile::kStaleAfter;
}

// Removes a stale lock, unless its holder still has it flock()ed; whether it is gone.
bool RemoveStale(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat info
    {
    };
    const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

LockFile::LockFile(std::string path, int fd)
    : m_path(std::move(path))
    , m_fd(fd)
{ }

LockFile::~LockFile()
{
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

std::unique_ptr<LockFile> LockFile::Acquire(
    const std::string &path, std::chrono::milliseconds wait, bool *notAFile)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && WriteAll(fd, Contents())) {
                ::fdatasync(fd);
                return std::unique_ptr<LockFile>(new LockFile(path, fd));
            }
            ::unlink(path.c_str());
            ::close(fd);
            return nullptr;
        }
        if (errno != EEXIST)
            return nullptr;
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT)
                continue; // its holder let it go just now
            return nullptr;
        }
        if (!S_ISREG(info.st_mode)) {
            if (notAFile)
                *notAFile = true;
            return nullptr;
        }
        if (IsStale(path) && RemoveStale(path))
            continue;
        if (std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(kRetryPause);
    }
}
