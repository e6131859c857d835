#pragma once

#include "digest/Checksum.h"
#include "digest/ChecksumVerdict.h"
#include "digest/RunningDigest.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class DownloadFile;

// The checksums one attempt's download is held against, and the running digests of its bytes:
// every checksum the user typed, plus the strongest of the server's. The digests follow the
// bytes as they are written; before the first write of an attempt that resumes, and whenever
// the file was emptied or the checks have changed, they start over from the part file's own
// bytes, read back once. Worker thread only.
class DownloadCheck
{
public:
    // `engine` computes the digests; none: no digest can be computed, and a download with a
    // checksum to match fails.
    explicit DownloadCheck(DigestEngine *engine);

    void SetTyped(const std::optional<Checksum> &typed);
    // The server's checksums of the whole file, from its final answer; they replace any earlier.
    void SetServerChecksums(std::vector<Checksum> checksums);
    // A published sums file's checksums of the file; they replace any earlier.
    void SetPublishedChecksums(std::vector<Checksum> checksums);
    bool HasChecks() const;

    // Brings the digests up to the bytes `file` holds, before `file` takes more. False when they
    // can't be computed, or the part file can't be read back.
    bool Follow(DownloadFile &file);
    // The bytes just written.
    void Add(const void *data, std::size_t size);
    // Holds the checks against the digests of all `file` holds; NoChecksum when there is
    // nothing to check. `computed` is false when the digests could not be had.
    ChecksumVerdict Judge(DownloadFile &file, bool &computed);

private:
    std::vector<Checksum> Checks() const;

    DigestEngine *m_engine;
    std::optional<Checksum> m_typed;
    std::vector<Checksum> m_server;
    std::vector<Checksum> m_published;
    DownloadDigests m_digests;
    std::vector<DigestAlgorithm> m_algorithms; // those m_digests runs
    std::uint64_t m_digested = 0; // bytes m_digests has taken
    bool m_bStarted = false;
    bool m_bFailed = false;
};
