#include "transfer/DiskSpace.h"

#include <sys/statvfs.h>
#include <unistd.h>

bool HasRoomFor(int fd, std::uint64_t bytesToCome)
{
    struct statvfs info
    {
    };
    if (::fstatvfs(fd, &info) != 0 || info.f_frsize == 0)
        return true;
    const std::uint64_t blocks = ::geteuid() == 0 ? info.f_bfree : info.f_bavail;
    const std::uint64_t blockSize = info.f_frsize;
    // The room in whole blocks, compared without overflow.
    const std::uint64_t blocksToCome = bytesToCome / blockSize + (bytesToCome % blockSize != 0);
    return blocksToCome <= blocks;
}
