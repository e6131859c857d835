#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A resume asks again for the last bytes it already holds and compares them with the part
// file's before it appends anything, so that a file that changed on the server, or a server that
// sends the bytes of another offset for a range, is caught instead of spliced on.
inline constexpr std::uint64_t kOverlapBytes = std::uint64_t {64} * 1024;

// Where a resume of a part file holding `kept` bytes asks the server to begin: `overlap` (64 KiB)
// before them, or at the first byte when fewer are kept.
std::uint64_t OverlapStart(std::uint64_t kept, std::uint64_t overlap = kOverlapBytes);

// The part file's bytes from OverlapStart(kept) up to `kept`, read from the open file `fd`; none
// when they can't be read (the file holds fewer).
std::optional<std::string> ReadOverlap(int fd, std::uint64_t kept);

// Compares the first bytes of an answer, from OverlapStart on, with the part file's own. Used by
// one thread.
class OverlapCheck
{
public:
    // `expected`: what ReadOverlap gave.
    explicit OverlapCheck(std::string expected);

    // Takes the answer's next `size` bytes; returns how many of them were part of the overlap
    // (compared, and not to be written again). The rest, once the overlap matched, is new.
    std::size_t Take(const void *data, std::size_t size);

    // Every overlap byte has come and matched: what follows is appended.
    bool Matched() const { return !m_mismatch && m_compared == m_expected.size(); }
    // A byte differed: the part file no longer goes with the server's file.
    bool Mismatched() const { return m_mismatch; }

private:
    std::string m_expected;
    std::size_t m_compared = 0;
    bool m_mismatch = false;
};
