#include "transfer/DownloadFile.h"

#include "transfer/DiskSpace.h"
#include "transfer/DownloadFileName.h"
#include "transfer/checkpoint/OverlapCheck.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int64_t Nanoseconds(const timespec &time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Whether anything at all has `name` in the folder, a link to nowhere included.
bool NameTaken(int dirFd, const std::string &name)
{
    struct stat info
    {
    };
    return ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes a new part file of the name, exclusively: whatever stands at the name already (a file, a
// folder, a link, a FIFO) stays as it is, and the open fails with EEXIST. Open for reading too,
// so that a resume can compare what it asks for again.
int CreatePart(int dirFd, const std::string &partName)
{
    int fd = -1;
    do
        fd = ::openat(
            dirFd, partName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens an existing part file for reading and writing. Never follows a link, and never waits: a
// FIFO opens at once and is turned away by its type.
int OpenPart(int dirFd, const std::string &partName)
{
    int fd = -1;
    do
        fd = ::openat(dirFd, partName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

enum class RenameResult {
    Done,
    Taken,
    Failed,
};

RenameResult RenameNoReplace(int dirFd, const std::string &from, const std::string &to)
{
    if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return RenameResult::Done;
    if (errno == EEXIST)
        return RenameResult::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return RenameResult::Failed;
    // A file system without the no-replace rename: a second link never replaces anything either.
    if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0)
        return errno == EEXIST ? RenameResult::Taken : RenameResult::Failed;
    ::unlinkat(dirFd, from.c_str(), 0);
    return RenameResult::Done;
}

} // namespace

DownloadFile::DownloadFile()
    : DownloadFile(SystemFileSync::Instance())
{ }

DownloadFile::DownloadFile(FileSync &sync)
    : m_sync(sync)
    , m_resumeOverlap(kOverlapBytes)
{ }

DownloadFile::~DownloadFile()
{
    Close();
}

bool DownloadFile::Open(
    const std::string &folder, const std::string &name, const PartFileMark &own, bool keepBytes)
{
    Close();
    m_mark = {};
    m_ownMarkRefused = false;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        return false;
    do
        m_dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (m_dirFd < 0 && errno == EINTR);
    if (m_dirFd < 0)
        return false;
    char resolved[PATH_MAX];
    m_folderPath = ::realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
    const long nameMax = ::fpathconf(m_dirFd, _PC_NAME_MAX);
    m_name = nameMax > 0 ? FittingFileName(name, static_cast<std::size_t>(nameMax)) : name;
    m_folder = folder;

    // A mark names the job's own part file only by the job's own numbered name in this folder:
    // any other name (another file's, one that leads out of the folder) is never opened.
    m_ownMarkRefused = !own.partName.empty()
        && (own.folder != folder || own.number < 1 || own.number > kMaxNumber
            || own.partName != PartFileName(NumberedFileName(m_name, own.number)));
    if (!own.partName.empty() && !m_ownMarkRefused && ReopenOwnPart(own, keepBytes))
        return true;
    for (unsigned number = 1; number <= kMaxNumber; ++number) {
        const std::string finalName = NumberedFileName(m_name, number);
        if (NameTaken(m_dirFd, finalName))
            continue;
        const std::string partName = PartFileName(finalName);
        const int fd = CreatePart(m_dirFd, partName);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        // Held while the download runs, so that the job's own part file is never reopened by
        // a second attempt of it at the same time.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ::unlinkat(m_dirFd, partName.c_str(), 0);
            break;
        }
        Take(fd, partName, number, 0);
        return true;
    }
    Release();
    return false;
}

bool DownloadFile::ReopenOwnPart(const PartFileMark &own, bool keepBytes)
{
    const int fd = OpenPart(m_dirFd, own.partName);
    if (fd < 0)
        return false;
    const auto give = [fd] {
        ::close(fd);
        return false;
    };
    // Only the file the job's last attempt left, as it left it: anything else at the name is
    // somebody else's.
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_nlink != 1
        || opened.st_dev != own.device || opened.st_ino != own.inode
        || static_cast<std::uint64_t>(opened.st_size) != own.size
        || Nanoseconds(opened.st_mtim) != own.modifiedNs)
        return give();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return give();
    // Between the open and the lock, the download that held the file may have renamed it to
    // its final name or removed it: then the name is no longer this file's.
    struct stat named
    {
    };
    if (::fstatat(m_dirFd, own.partName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || !SameFile(named, opened))
        return give();
    if (!keepBytes && ::ftruncate(fd, 0) != 0)
        return give();
    Take(fd, own.partName, own.number, keepBytes ? own.size : 0);
    // The last bytes kept are asked for again, and compared.
    m_verifyEnd = m_written;
    m_resumedAt = m_written = OverlapStart(m_verifyEnd, m_resumeOverlap);
    return true;
}

void DownloadFile::Take(int fd, const std::string &partName, unsigned number, std::uint64_t size)
{
    if (!m_buffer)
        m_buffer.reset(new char[kBufferSize]);
    m_fd = fd;
    m_partName = partName;
    m_number = number;
    m_partPath = (m_folderPath == "/" ? std::string() : m_folderPath) + "/" + partName;
    m_finalName = NumberedFileName(m_name, number);
    // Room for the mark a checkpoint's write-out leaves, so that the data loop allocates nothing.
    m_mark.partName.reserve(partName.size());
    m_mark.folder.reserve(m_folder.size());
    m_recordInFile = true;
    m_resumedAt = size;
    m_written = size;
    m_pending = 0;
    m_writeFailed = false;
    m_verifyEnd = 0;
    m_overlapMismatch = false;
}

bool DownloadFile::Write(const void *data, std::size_t size)
{
    if (m_fd < 0 || m_writeFailed || m_overlapMismatch)
        return false;
    const char *bytes = static_cast<const char *>(data);
    if (m_written < m_verifyEnd && !CompareKept(bytes, size))
        return false;
    while (size > 0) {
        const std::size_t part = std::min(kBufferSize - m_pending, size);
        std::memcpy(m_buffer.get() + m_pending, bytes, part);
        m_pending += part;
        bytes += part;
        size -= part;
        if (m_pending == kBufferSize && !FlushBuffer())
            return false;
    }
    return true;
}

bool DownloadFile::CompareKept(const char *&bytes, std::size_t &size)
{
    std::array<char, 4096> kept {};
    while (size > 0 && m_written < m_verifyEnd) {
        const std::size_t part = static_cast<std::size_t>(
            std::min<std::uint64_t>({size, kept.size(), m_verifyEnd - m_written}));
        const ssize_t count = ::pread(m_fd, kept.data(), part, static_cast<off_t>(m_written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            m_writeFailed = true;
            return false;
        }
        const auto compared = static_cast<std::size_t>(count);
        if (std::memcmp(kept.data(), bytes, compared) != 0) {
            m_overlapMismatch = true;
            return false;
        }
        bytes += compared;
        size -= compared;
        m_written += compared;
    }
    return true;
}

bool DownloadFile::FlushBuffer()
{
    if (m_writeFailed)
        return false;
    std::size_t done = 0;
    while (done < m_pending) {
        const ssize_t count =
            ::pwrite(m_fd, m_buffer.get() + done, m_pending - done, static_cast<off_t>(m_written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            m_pending -= done;
            m_writeFailed = true;
            return false;
        }
        done += static_cast<std::size_t>(count);
        m_written += static_cast<std::uint64_t>(count);
    }
    m_pending = 0;
    return true;
}

bool DownloadFile::StartAfresh()
{
    if (m_fd < 0)
        return false;
    // The record vouches for bytes that are about to go.
    if (m_checkpoints && !m_checkpoints->Remove(m_fd, PartPath()))
        return false;
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    m_pending = 0;
    m_written = 0;
    m_resumedAt = 0;
    m_writeFailed = false;
    m_verifyEnd = 0;
    m_overlapMismatch = false;
    return true;
}

bool DownloadFile::ReadBack(const std::function<void(const char *, std::size_t)> &take)
{
    if (m_fd < 0 || !FlushBuffer())
        return false;
    const std::unique_ptr<char[]> piece = std::make_unique<char[]>(kBufferSize);
    std::uint64_t done = 0;
    while (done < m_written) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, m_written - done));
        const ssize_t count = ::pread(m_fd, piece.get(), want, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        take(piece.get(), static_cast<std::size_t>(count));
        done += static_cast<std::uint64_t>(count);
    }
    return true;
}

std::optional<CheckpointStore::Place> DownloadFile::Checkpoint(const PartCheckpoint &record)
{
    if (!m_checkpoints || m_fd < 0 || m_writeFailed || m_overlapMismatch
        || m_written + m_pending < m_verifyEnd || !WriteOut())
        return std::nullopt;
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        return std::nullopt;
    // Assigned field by field, so that the strings keep their room.
    m_record.address = record.address;
    m_record.finalName = m_finalName;
    m_record.validator = record.validator;
    m_record.contentType = record.contentType;
    m_record.wholeSize = record.wholeSize;
    m_record.size = static_cast<std::uint64_t>(info.st_size);
    m_record.device = info.st_dev;
    m_record.inode = info.st_ino;
    // Room for the text with every number at its longest and every byte escaped, from the first
    // checkpoint on.
    const std::size_t most = 3
            * (m_record.address.size() + m_record.finalName.size() + m_record.validator.size()
                + m_record.contentType.size())
        + 256;
    if (m_recordText.capacity() < most)
        m_recordText.reserve(most);
    const auto place =
        m_checkpoints->Write(m_fd, m_partPath, m_record, m_recordText, m_recordInFile);
    if (place)
        m_recordInFile = *place == CheckpointStore::Place::RecordFile;
    return place;
}

bool DownloadFile::HasRoomFor(std::uint64_t bytesToCome) const
{
    if (m_fd < 0)
        return true;
    // The buffered bytes are still to reach the disk as well.
    return bytesToCome <= UINT64_MAX - m_pending && ::HasRoomFor(m_fd, bytesToCome + m_pending);
}

bool DownloadFile::StillNamedPart() const
{
    struct stat named
    {
    };
    struct stat open
    {
    };
    return ::fstatat(m_dirFd, m_partName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && ::fstat(m_fd, &open) == 0 && SameFile(named, open);
}

bool DownloadFile::Finish(std::string &finalName)
{
    m_mark = {};
    if (m_fd < 0)
        return false;
    if (!FlushBuffer() || !m_sync.SyncFile(m_fd) || !StillNamedPart()) {
        Close();
        return false;
    }
    // A complete file needs no record; one left on it would only mislead.
    if (m_checkpoints)
        m_checkpoints->Remove(m_fd, PartPath());
    // The lock is held until the file has its final name, so no other download takes the part
    // file over meanwhile.
    for (unsigned number = m_number; number <= kMaxNumber; ++number) {
        const std::string candidate = NumberedFileName(m_name, number);
        const RenameResult renamed = RenameNoReplace(m_dirFd, m_partName, candidate);
        if (renamed == RenameResult::Taken)
            continue;
        if (renamed == RenameResult::Failed)
            break;
        // The file itself is on the disk and has its name; a folder that can't be brought to
        // the disk (some file systems can't) is no reason to call the download failed.
        m_sync.SyncFolder(m_dirFd);
        finalName = candidate;
        ::close(m_fd);
        m_fd = -1;
        Release();
        return true;
    }
    Close();
    return false;
}

bool DownloadFile::WriteOut()
{
    if (m_fd < 0 || !FlushBuffer() || !m_sync.SyncFile(m_fd))
        return false;
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        return false;
    if (info.st_size > 0)
        MarkAs(info);
    return true;
}

void DownloadFile::MarkAs(const struct stat &info)
{
    m_mark.partName = m_partName;
    m_mark.number = m_number;
    m_mark.device = info.st_dev;
    m_mark.inode = info.st_ino;
    m_mark.size = static_cast<std::uint64_t>(info.st_size);
    m_mark.modifiedNs = Nanoseconds(info.st_mtim);
    m_mark.folder = m_folder;
}

bool DownloadFile::Close()
{
    if (m_fd < 0) {
        Release();
        return true;
    }
    const bool flushed = FlushBuffer();
    struct stat info
    {
    };
    // What a write-out marked is no longer what is left.
    m_mark = {};
    if (::fstat(m_fd, &info) == 0 && StillNamedPart()) {
        if (info.st_size == 0) {
            // Nothing arrived: no part file to show for it, nor a record of it.
            if (m_checkpoints)
                m_checkpoints->Remove(m_fd, PartPath());
            ::unlinkat(m_dirFd, m_partName.c_str(), 0);
        } else {
            MarkAs(info);
        }
    }
    ::close(m_fd);
    m_fd = -1;
    Release();
    return flushed;
}

void DownloadFile::Release()
{
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
    m_partName.clear();
    m_number = 1;
    m_resumedAt = 0;
    m_written = 0;
    m_pending = 0;
    m_writeFailed = false;
    m_verifyEnd = 0;
    m_overlapMismatch = false;
}
