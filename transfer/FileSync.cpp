#include "transfer/FileSync.h"

#include <cerrno>
#include <unistd.h>

namespace {

bool Fsync(int fd)
{
    int result = 0;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

bool SystemFileSync::SyncFile(int fd)
{
    return Fsync(fd);
}

bool SystemFileSync::SyncFolder(int fd)
{
    return Fsync(fd);
}

SystemFileSync &SystemFileSync::Instance()
{
    static SystemFileSync instance;
    return instance;
}
