#include "system/AtomicReplace.h"

#include "system/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
// The temporary name's unique tail, as mkstemp makes it: six letters or digits.
constexpr std::size_t kTailLength = 6;
constexpr std::string_view kTailCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kMostNameTries = 100;

// A fresh temporary file beside `path`, opened for writing with `mode` (less the umask); its
// name in `temporary`. -1 when none could be made.
int CreateTemporary(const std::string &path, mode_t mode, std::string &temporary)
{
    for (int attempt = 0; attempt < kMostNameTries; ++attempt) {
        unsigned char random[kTailLength] = {};
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        temporary = path;
        temporary += kTemporaryInfix;
        for (const unsigned char byte : random)
            temporary += kTailCharacters[byte % kTailCharacters.size()];
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool SyncFolder(const std::string &path)
{
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}

} // namespace

bool ReplaceFileAtomically(
    const std::string &path, std::string_view content, const ReplaceOptions &options)
{
    std::string target = path;
    struct stat existing
    {
    };
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    char resolved[PATH_MAX];
    if (options.keepLink && exists && ::realpath(path.c_str(), resolved))
        target = resolved;

    std::string temporary;
    const int fd = CreateTemporary(target, options.mode.value_or(0666), temporary);
    if (fd < 0)
        return false;
    bool permitted = true;
    if (options.mode)
        permitted = ::fchmod(fd, *options.mode) == 0;
    else if (exists)
        permitted = ::fchmod(fd, existing.st_mode & 07777) == 0;
    const bool written = permitted && WriteAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (options.beforeRename)
        options.beforeRename();
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return SyncFolder(target);
}

void RemoveLeftTemporaries(const std::string &path)
{
    const std::string prefix = path.substr(path.rfind('/') + 1) + std::string(kTemporaryInfix);
    DIR *entries = ::opendir(FolderOf(path).c_str());
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + kTailLength && name.starts_with(prefix))
            ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}
