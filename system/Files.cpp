#include "system/Files.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileRead ReadWholeFile(const std::string &path, std::string &text)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? FileRead::Missing : FileRead::Failed;
    const bool read = ReadToEnd(fd, text);
    ::close(fd);
    if (!read) {
        text.clear();
        return FileRead::Failed;
    }
    return FileRead::Read;
}

RegularFileRead ReadRegularFile(const std::string &path, std::size_t limit, std::string &text)
{
    text.clear();
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Unreadable;
    struct stat info
    {
    };
    RegularFileRead result = RegularFileRead::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        result = RegularFileRead::Unreadable;
    else if (static_cast<std::uint64_t>(info.st_size) > limit)
        result = RegularFileRead::TooLarge;
    char buffer[8192];
    while (result == RegularFileRead::Read) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result = RegularFileRead::Unreadable;
        else if (got == 0)
            break;
        // The file may grow while it is read.
        else if (static_cast<std::size_t>(got) > limit - text.size())
            result = RegularFileRead::TooLarge;
        else
            text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (result != RegularFileRead::Read)
        text.clear();
    return result;
}

bool ReadToEnd(int fd, std::string &text)
{
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool MakeFolders(const std::string &path, mode_t mode)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), mode))
        return false;
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}
