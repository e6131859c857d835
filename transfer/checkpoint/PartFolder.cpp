/*
 * Holds a download folder open by descriptor and does its work on part files relative to that
 * descriptor. Renaming the folder or putting another in its place therefore doesn't redirect later
 * calls, although the stored path keeps its old text. The object owns the descriptor: moving hands
 * it on, and the destructor closes it.
 */
#include "transfer/checkpoint/PartFolder.h"

#include "transfer/DownloadFileName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

std::optional<PartFolder> PartFolder::Open(const std::string &folder)
{
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved))
        return std::nullopt;
    int fd = -1;
    do
        fd = ::open(resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return std::nullopt;
    return PartFolder(fd, resolved);
}

PartFolder::PartFolder(int fd, std::string path)
    : m_fd(fd)
    , m_path(std::move(path))
{ }

// Leaves -1 behind, so that the moved-from object's destructor doesn't close a descriptor that now
// belongs to this one.
PartFolder::PartFolder(PartFolder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{ }

PartFolder::~PartFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string PartFolder::FittingName(const std::string &name) const
{
    const long nameMax = ::fpathconf(m_fd, _PC_NAME_MAX);
    // With no limit reported, or when the query fails (-1), the name is returned unshortened.
    return nameMax > 0 ? FittingFileName(name, static_cast<std::size_t>(nameMax)) : name;
}

std::set<std::string> PartFolder::PartNames() const
{
    std::set<std::string> names;
    // The listing gets a descriptor of its own, so that this one stays at the folder.
    const int listing = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    // On success the stream owns `listing` and closedir closes it; on failure it is still ours to
    // close.
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        // The size test leaves out a file named just ".part", which has no name before the suffix.
        if (entryName.size() > kPartSuffix.size() && entryName.ends_with(kPartSuffix))
            names.insert(entryName);
    }
    ::closedir(dir);
    return names;
}

// A link as the last component makes the open fail. A FIFO or other special file may still open,
// so success doesn't prove a regular file.
int PartFolder::OpenPart(const std::string &partName, int flags) const
{
    int fd = -1;
    do
        fd = ::openat(m_fd, partName.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool PartFolder::Remove(const std::string &partName) const
{
    return ::unlinkat(m_fd, partName.c_str(), 0) == 0;
}

// Compares device and inode, since a name can be given to another file while the old one is still
// open. A link now at the name is compared as itself, not as its target; a missing name gives
// false.
bool PartFolder::StillNames(const std::string &partName, const struct stat &opened) const
{
    struct stat named
    {
    };
    return ::fstatat(m_fd, partName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}
