#include "transfer/checkpoint/OverlapCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

std::uint64_t OverlapStart(std::uint64_t kept, std::uint64_t overlap)
{
    return kept > overlap ? kept - overlap : 0;
}

std::optional<std::string> ReadOverlap(int fd, std::uint64_t kept)
{
    const std::uint64_t start = OverlapStart(kept);
    std::string bytes(static_cast<std::size_t>(kept - start), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

OverlapCheck::OverlapCheck(std::string expected)
    : m_expected(std::move(expected))
{ }

std::size_t OverlapCheck::Take(const void *data, std::size_t size)
{
    if (m_mismatch)
        return 0;
    const std::size_t part = std::min(size, m_expected.size() - m_compared);
    if (part > 0 && std::memcmp(m_expected.data() + m_compared, data, part) != 0) {
        m_mismatch = true;
        return 0;
    }
    m_compared += part;
    return part;
}
