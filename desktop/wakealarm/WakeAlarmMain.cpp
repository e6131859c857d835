// dawnfetch-wake-alarm TIME
//
// Wakes the computer from suspend at TIME, a count of seconds since 1970-01-01 00:00 UTC written
// in digits alone, and does nothing else. The package gives this one program the file capability
// cap_wake_alarm, which an alarm timer needs; the program that starts it holds the write end of a
// pipe on its standard input. It writes "armed" on its standard output once the timer is set, and
// exits when the time has come, when anything arrives on that pipe or it closes (the program
// disarms it, ends or crashes), or when the process that started it ends, whoever else holds the
// pipe. (The parent-death signal can't stand in for the last: the kernel clears it for a program
// that gains capabilities; a pidfd of the parent is watched instead.)
//
// Exit status: 0 when the time came, the pipe spoke or closed, or the parent ended; 1 when no
// alarm timer could be set or the parent can't be watched; 2 for a time it refuses (not digits,
// already past, or more than a week ahead) or a standard input that is not a pipe.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr long long kMostSecondsAhead = 7LL * 24 * 60 * 60;
constexpr int kFailed = 1;
constexpr int kRefused = 2;
// More digits than this can't be a time within the next week.
constexpr int kMostDigits = 12;

bool ReadTime(const char *text, long long &seconds)
{
    seconds = 0;
    int digits = 0;
    for (const char *at = text; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9' || ++digits > kMostDigits)
            return false;
        seconds = seconds * 10 + (*at - '0');
    }
    return digits > 0;
}

int Refuse(const char *why)
{
    std::fprintf(stderr, "dawnfetch-wake-alarm: %s\n", why);
    return kRefused;
}

int Fail(const char *what)
{
    std::fprintf(stderr, "dawnfetch-wake-alarm: %s: %s\n", what, std::strerror(errno));
    return kFailed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return Refuse("usage: dawnfetch-wake-alarm TIME (seconds since 1970, in digits)");
    long long at = 0;
    if (!ReadTime(argv[1], at))
        return Refuse("the time must be written in digits alone");
    const long long now = static_cast<long long>(std::time(nullptr));
    if (at <= now)
        return Refuse("the time has passed");
    if (at > now + kMostSecondsAhead)
        return Refuse("the time is more than a week ahead");

    // A file or a device on standard input would never say when to end.
    struct stat input
    {
    };
    if (fstat(STDIN_FILENO, &input) != 0 || !S_ISFIFO(input.st_mode))
        return Refuse("standard input must be a pipe");
    const pid_t parent = getppid();
    const int parentEnd = static_cast<int>(syscall(SYS_pidfd_open, parent, 0));
    if (parentEnd < 0)
        return Fail("the program that started it can't be watched");
    // It may have ended before the pidfd was opened, leaving us to another parent.
    if (getppid() != parent)
        return 0;

    // The program that started us may stop reading; a failed write must not end us.
    std::signal(SIGPIPE, SIG_IGN);

    const int timer = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
    if (timer < 0)
        return Fail("no alarm timer");
    itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(at);
    if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr) != 0)
        return Fail("the alarm timer could not be set");
    constexpr char kArmed[] = "armed\n";
    if (write(STDOUT_FILENO, kArmed, sizeof kArmed - 1) < 0) {
        // Nobody listens; the pipe on standard input still says how long to stay.
    }

    pollfd waits[3] = {{timer, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}, {parentEnd, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return Fail("waiting failed");
        }
        if ((waits[0].revents & POLLIN) != 0)
            return 0;
        // A byte, the end of the pipe, a standard input that can't be read, or the parent's end:
        // nobody holds us.
        if (waits[1].revents != 0 || waits[2].revents != 0)
            return 0;
    }
}
