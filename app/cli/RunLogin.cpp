#include "app/cli/RunLogin.h"

#include "job/DownloadAddress.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Takes one CR LF or LF off the end.
void DropLineEnd(std::string &text)
{
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
}

} // namespace

bool ReadPasswordFile(const std::string &path, std::string &password, std::string &error)
{
    password.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status
    {
    };
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        error = "could not read the password file " + path;
        return false;
    }
    char buffer[kPasswordFileLimit + 1];
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer + size, sizeof buffer - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += static_cast<std::size_t>(got);
        if (size == sizeof buffer)
            break;
    }
    ::close(fd);
    password.assign(buffer, size);
    ::explicit_bzero(buffer, sizeof buffer);
    if (size > kPasswordFileLimit) {
        WipeText(password);
        error = "the password file " + path + " is larger than 4096 bytes";
        return false;
    }
    DropLineEnd(password);
    if (!IsCredentialText(password)) {
        WipeText(password);
        error = "the password in " + path + " holds a line break or a NUL character";
        return false;
    }
    return true;
}

bool AskPassword(const std::string &user, std::string &password, std::string &error)
{
    password.clear();
    termios saved {};
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved) != 0) {
        error = "--user asks for the password on a terminal, and there is none: give "
                "--password-file FILE";
        return false;
    }
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    std::fflush(stderr);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    char c = 0;
    while (password.size() <= kPasswordFileLimit) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        password += c;
    }
    c = '\0';
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    DropLineEnd(password);
    if (!IsCredentialText(password)) {
        WipeText(password);
        error = "the password holds a line break or a NUL character";
        return false;
    }
    return true;
}

std::vector<SiteOrigin> SitesOf(const std::vector<std::string> &addresses)
{
    std::vector<SiteOrigin> sites;
    for (const std::string &address : addresses) {
        const AddressParseResult parsed = ParseDownloadAddress(address);
        if (!parsed.accepted)
            continue;
        const DownloadTarget &target = parsed.target;
        // An FTP address's host and port are its own, which an http one's name together.
        if (target.protocol == "ftp")
            sites.push_back(
                SiteOrigin::Of("ftp", target.ftpHost, target.ftpPort.value_or(target.port)));
        else
            sites.push_back(SiteOrigin::Of(target.protocol, target.host, target.port));
    }
    return sites;
}
