#include "schedule/OldPartMarks.h"

#include "schedule/DownloadList.h"
#include "transfer/checkpoint/CheckpointStore.h"
#include "transfer/checkpoint/OwnPart.h"
#include "transfer/checkpoint/PartFolder.h"

#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kPartSuffix = ".part";

bool IsWholeMark(const PartFileMark &mark)
{
    return mark.device != 0 || mark.inode != 0 || !mark.folder.empty();
}

void RecordMarkedPart(const ListEntry &entry, CheckpointStore &store)
{
    const PartFileMark &mark = entry.resume.partFile;
    if (!mark.partName.ends_with(kPartSuffix) || !PartStillAsMarked(mark.folder, mark))
        return;
    const auto folder = PartFolder::Open(mark.folder);
    if (!folder)
        return;
    const int fd = folder->OpenPart(mark.partName, O_RDONLY);
    if (fd < 0)
        return;
    struct stat info
    {
    };
    const std::string path = folder->PathOf(mark.partName);
    const bool asMarked = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && info.st_dev == mark.device && info.st_ino == mark.inode
        && static_cast<std::uint64_t>(info.st_size) == mark.size;
    if (asMarked && !store.Read(fd, path) && ::fsync(fd) == 0) {
        PartCheckpoint record;
        record.address = entry.address;
        record.finalName = mark.partName.substr(0, mark.partName.size() - kPartSuffix.size());
        record.validator = entry.resume.validator;
        if (entry.resume.wholeFileSize >= 0
            && static_cast<std::uint64_t>(entry.resume.wholeFileSize) >= mark.size)
            record.wholeSize = static_cast<std::uint64_t>(entry.resume.wholeFileSize);
        record.size = mark.size;
        record.device = info.st_dev;
        record.inode = info.st_ino;
        store.Write(fd, path, record);
    }
    ::close(fd);
}

} // namespace

bool TakeOldPartMark(ListEntry &entry, CheckpointStore &store)
{
    if (entry.resume.partFile.partName.empty() || !IsWholeMark(entry.resume.partFile))
        return false;
    RecordMarkedPart(entry, store);
    std::string partName = std::move(entry.resume.partFile.partName);
    entry.resume.partFile = {};
    entry.resume.partFile.partName = std::move(partName);
    entry.resume.validator.clear();
    entry.resume.wholeFileSize = -1;
    return true;
}
