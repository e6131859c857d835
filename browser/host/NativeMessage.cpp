#include "browser/host/NativeMessage.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Reads `size` bytes into `buffer`; how many came before the stream ended.
std::size_t ReadFully(int fd, char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool WriteFully(int fd, const char *buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, buffer + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

FrameRead ReadNativeMessage(int fd, std::string &message)
{
    message.clear();
    char lengthBytes[sizeof(std::uint32_t)];
    const std::size_t got = ReadFully(fd, lengthBytes, sizeof lengthBytes);
    if (got == 0)
        return FrameRead::End;
    if (got < sizeof lengthBytes)
        return FrameRead::CutShort;
    std::uint32_t length = 0;
    std::memcpy(&length, lengthBytes, sizeof length);
    if (length > kNativeMessageLimit)
        return FrameRead::TooLarge;
    message.resize(length);
    if (ReadFully(fd, message.data(), length) < length) {
        message.clear();
        return FrameRead::CutShort;
    }
    return FrameRead::Message;
}

bool WriteNativeMessage(int fd, std::string_view message)
{
    if (message.size() > kNativeMessageLimit)
        return false;
    const auto length = static_cast<std::uint32_t>(message.size());
    char lengthBytes[sizeof length];
    std::memcpy(lengthBytes, &length, sizeof length);
    return WriteFully(fd, lengthBytes, sizeof lengthBytes)
        && WriteFully(fd, message.data(), message.size());
}
