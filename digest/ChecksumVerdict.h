#pragma once

#include "digest/Checksum.h"
#include "digest/DigestAlgorithm.h"

#include <map>
#include <string>
#include <vector>

// Which checksums a download is checked against, and what the check found.

// Every checksum the user typed, plus those of the strongest algorithm among the others (the
// server's, a published sums file's): the typed ones first, in their order.
std::vector<Checksum> ChecksumsToCheck(
    const std::vector<Checksum> &typed, const std::vector<Checksum> &others);

// The algorithms whose digests `checks` need, each once, strongest first.
std::vector<DigestAlgorithm> AlgorithmsOf(const std::vector<Checksum> &checks);

// What the digests of the bytes written say of a download.
struct ChecksumVerdict
{
    enum class Kind {
        NoChecksum, // nothing to check against: never called verified
        Verified, // every checksum matched
        Mismatch, // `expected` is the first that did not match, `got` the file's digest
    };
    Kind kind = Kind::NoChecksum;
    DigestAlgorithm algorithm = DigestAlgorithm::Sha256; // Verified: the strongest one checked
    Checksum expected; // Mismatch
    Checksum got; // Mismatch
};

// Holds `checks` against `digests`, the file's digest of each algorithm in lower-case hex. A
// check whose algorithm has no digest there does not match.
ChecksumVerdict JudgeChecksums(
    const std::vector<Checksum> &checks, const std::map<DigestAlgorithm, std::string> &digests);

// "NAME verified: SHA-256 matches"
std::string VerifiedLine(const std::string &fileName, DigestAlgorithm algorithm);

// "SHA-256 verified", as a notification adds it to the success line.
std::string VerifiedNote(DigestAlgorithm algorithm);

// "NAME from HOST: the checksum does not match (expected sha256:…, got sha256:…)", and its
// message alone, after the colon.
std::string MismatchLine(
    const std::string &fileName, const std::string &host, const ChecksumVerdict &verdict);
std::string MismatchMessage(const ChecksumVerdict &verdict);

// The lines of the look for a published sums file: "Found the checksum of NAME in ADDRESS", and
// "Found no published checksum of NAME".
std::string PublishedChecksumLine(const std::string &fileName, const std::string &address);
std::string NoPublishedChecksumLine(const std::string &fileName);

// The line after a first mismatch, as the download starts again from its first byte.
std::string StartAgainLine(const std::string &fileName, const std::string &host);

// The failure's message when no digest can be computed (libcrypto is missing) for a checksum
// the user typed, and the line when only the server's could not be held against the file.
inline constexpr const char *kChecksumNotComputed =
    "the checksum could not be computed, so the file is not taken";
std::string NotComputedLine(const std::string &fileName, const std::string &host);

// The line for a typed md5 or sha1 checksum: "NAME: md5 is a weak checksum; it finds a damaged
// file but not a forged one".
std::string WeakChecksumLine(const std::string &fileName, DigestAlgorithm algorithm);
