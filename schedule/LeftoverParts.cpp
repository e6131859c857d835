/*
 * Finds part files that nothing holds any more, and removes one on request. PartsHeldBy gathers
 * the names and addresses still in use, FindLeftoverParts leaves these out, and RemoveLeftoverPart
 * takes a single name and checks the file afresh. Both test for a running download with a flock
 * that does not wait.
 */
#include "schedule/LeftoverParts.h"

#include "job/CNimbDoc.h"
#include "schedule/DownloadList.h"
#include "schedule/JobStatusText.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/PartFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::vector<LeftoverPart> FindLeftoverParts(const std::string &folder, const CheckpointStore &store,
    const std::set<std::string> &heldNames, const std::set<std::string> &heldAddresses)
{
    std::vector<LeftoverPart> leftovers;
    const auto opened = PartFolder::Open(folder);
    if (!opened)
        return leftovers;
    for (const std::string &partName : opened->PartNames()) {
        if (heldNames.contains(partName))
            continue;
        const int fd = opened->OpenPart(partName, O_RDONLY);
        if (fd < 0)
            continue;
        struct stat info
        {
        };
        // Only a regular file is asked for its record; without one the file is passed over.
        const auto record = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
            ? store.Read(fd, opened->PathOf(partName))
            : std::nullopt;
        const bool ours = record && !heldAddresses.contains(record->address);
        // A shared lock is refused while a download holds the file; it is let go at once.
        const bool free = ours && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        ::close(fd);
        // The lock is already gone here, so a download may take the file up after it is listed.
        if (free)
            leftovers.push_back({partName, static_cast<std::uint64_t>(info.st_size)});
    }
    return leftovers;
}

HeldParts PartsHeldBy(const CNimbDoc &job, const DownloadList &list)
{
    HeldParts held;
    if (!job.m_resume.partFile.partName.empty())
        held.names.insert(job.m_resume.partFile.partName);
    if (!job.m_strAddress.empty())
        held.addresses.insert(job.m_strAddress);
    // An entry with no part file yet still counts through its address.
    for (const ListEntry &entry : list.entries) {
        if (!entry.resume.partFile.partName.empty())
            held.names.insert(entry.resume.partFile.partName);
        held.addresses.insert(entry.address);
    }
    return held;
}

bool RemoveLeftoverPart(
    const std::string &folder, CheckpointStore &store, const std::string &partName)
{
    const auto opened = PartFolder::Open(folder);
    // A slash could lead out of the folder, so such a name is refused before any file is opened.
    if (!opened || partName.find('/') != std::string::npos || !partName.ends_with(".part"))
        return false;
    const int fd = opened->OpenPart(partName, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    const std::string path = opened->PathOf(partName);
    // Locked first, so that no download takes it up while it goes.
    bool removable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && opened->StillNames(partName, info)
        && store.Read(fd, path).has_value();
    // StillNames was asked under the lock, because the name may have passed to another file since
    // the open. The record goes first, and the file only if that worked; the descriptor stays
    // open, and the lock held, through both.
    removable = removable && store.Remove(fd, path) && opened->Remove(partName);
    ::close(fd);
    return removable;
}

std::string LeftoverPartLine(const LeftoverPart &part)
{
    return "Left from an earlier download: " + part.partName + ", "
        + JobStatusText::Size(static_cast<double>(part.size));
}
