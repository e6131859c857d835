#include "transfer/checkpoint/OwnPart.h"

#include "transfer/DownloadFile.h"
#include "transfer/DownloadFileName.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/OverlapCheck.h"
#include "transfer/checkpoint/PartFolder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::int64_t Nanoseconds(const timespec &time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Takes the part file `partName` when it is ours for `address` and `finalName`: locked, cut back
// to its checkpoint, and described for DownloadFile. Closes what it opened either way, which
// lets the lock go until DownloadFile takes it again.
std::optional<OwnPart> TakePart(const PartFolder &folder, const std::string &partName,
    unsigned number, const std::string &finalName, const std::string &address,
    const CheckpointStore &store)
{
    const int fd = folder.OpenPart(partName, O_RDWR);
    if (fd < 0)
        return std::nullopt;
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer {fd};

    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return std::nullopt;
    const std::string path = folder.PathOf(partName);
    auto record = store.Read(fd, path);
    if (!record || record->address != address || record->finalName != finalName)
        return std::nullopt;
    // Another run of the same download is writing it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !folder.StillNames(partName, info))
        return std::nullopt;

    // Only the bytes the record vouches for: beyond them the disk may hold anything.
    const std::uint64_t kept = std::min(record->size, static_cast<std::uint64_t>(info.st_size));
    if (kept < static_cast<std::uint64_t>(info.st_size)
        && ::ftruncate(fd, static_cast<off_t>(kept)) != 0)
        return std::nullopt;
    auto overlap = ReadOverlap(fd, kept);
    if (!overlap || ::fstat(fd, &info) != 0)
        return std::nullopt;
    OwnPart part;
    part.mark = {partName, number, info.st_dev, info.st_ino, kept, Nanoseconds(info.st_mtim), {}};
    part.record = std::move(*record);
    part.overlap = std::move(*overlap);
    return part;
}

} // namespace

bool PartStillAsMarked(const std::string &folder, const PartFileMark &mark)
{
    if (mark.partName.empty() || mark.partName.find('/') != std::string::npos
        || mark.folder != folder)
        return false;
    struct stat info
    {
    };
    const std::string path =
        folder.ends_with('/') ? folder + mark.partName : folder + "/" + mark.partName;
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == mark.device
        && info.st_ino == mark.inode && static_cast<std::uint64_t>(info.st_size) == mark.size
        && Nanoseconds(info.st_mtim) == mark.modifiedNs;
}

std::optional<OwnPart> FindOwnPart(const std::string &folder, const std::string &name,
    const std::string &address, const CheckpointStore &store)
{
    const auto opened = PartFolder::Open(folder);
    if (!opened)
        return std::nullopt;
    const std::string fitting = opened->FittingName(name);
    const std::set<std::string> parts = opened->PartNames();
    for (unsigned number = 1; number <= DownloadFile::kMaxNumber; ++number) {
        const std::string finalName = NumberedFileName(fitting, number);
        const std::string partName = PartFileName(finalName);
        if (!parts.contains(partName))
            continue;
        if (auto part = TakePart(*opened, partName, number, finalName, address, store)) {
            // In the folder as the caller names it, which DownloadFile::Open is given too.
            part->mark.folder = folder;
            return part;
        }
    }
    return std::nullopt;
}
