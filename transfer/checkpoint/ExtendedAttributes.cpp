#include "transfer/checkpoint/ExtendedAttributes.h"

#include <cerrno>
#include <sys/xattr.h>

namespace {

// What an error of a set or remove says: the file system takes no such attribute (or none this
// large), or something else went wrong.
ExtendedAttributes::Outcome FromError(int error)
{
    switch (error) {
    case ENOTSUP:
    case E2BIG:
    case ERANGE:
    case ENOSPC:
    case EDQUOT:
        return ExtendedAttributes::Outcome::Unsupported;
    default:
        return ExtendedAttributes::Outcome::Failed;
    }
}

} // namespace

ExtendedAttributes::Outcome SystemExtendedAttributes::Set(
    int fd, const char *name, std::string_view value)
{
    int result = -1;
    do
        result = ::fsetxattr(fd, name, value.data(), value.size(), 0);
    while (result != 0 && errno == EINTR);
    return result == 0 ? Outcome::Done : FromError(errno);
}

std::optional<std::string> SystemExtendedAttributes::Get(
    int fd, const char *name, std::size_t maxSize) const
{
    std::string value(maxSize, '\0');
    ssize_t size = -1;
    do
        size = ::fgetxattr(fd, name, value.data(), value.size());
    while (size < 0 && errno == EINTR);
    if (size < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    return value;
}

ExtendedAttributes::Outcome SystemExtendedAttributes::Remove(int fd, const char *name)
{
    if (::fremovexattr(fd, name) == 0 || errno == ENODATA)
        return Outcome::Done;
    return errno == ENOTSUP ? Outcome::Done : Outcome::Failed;
}

SystemExtendedAttributes &SystemExtendedAttributes::Instance()
{
    static SystemExtendedAttributes instance;
    return instance;
}
