/*
 * Decides which checksums a download must match, which digests that takes, and whether they agree,
 * then words the outcome for the user. ChecksumsToCheck builds the list, AlgorithmsOf reduces it
 * to the digests to compute, and JudgeChecksums compares the two. Strength is read from the order
 * of the DigestAlgorithm enumerators, a greater one counting as stronger, so reordering them
 * changes the results here.
 */
#include "digest/ChecksumVerdict.h"

#include <algorithm>

std::vector<Checksum> ChecksumsToCheck(
    const std::vector<Checksum> &typed, const std::vector<Checksum> &others)
{
    std::vector<Checksum> checks = typed;
    if (others.empty())
        return checks;
    DigestAlgorithm strongest = others.front().algorithm;
    for (const Checksum &other : others)
        strongest = std::max(strongest, other.algorithm);
    // Only an exact repeat is skipped. Two different values for one algorithm both stay, and since
    // a file has one digest for each algorithm, such a list can't be verified. With sha256 typed
    // and the same sha256 plus a sha1 among the others, just the typed one is checked.
    for (const Checksum &other : others) {
        if (other.algorithm == strongest
            && std::find(checks.begin(), checks.end(), other) == checks.end())
            checks.push_back(other);
    }
    return checks;
}

std::vector<DigestAlgorithm> AlgorithmsOf(const std::vector<Checksum> &checks)
{
    std::vector<DigestAlgorithm> algorithms;
    for (const Checksum &check : checks) {
        if (std::find(algorithms.begin(), algorithms.end(), check.algorithm) == algorithms.end())
            algorithms.push_back(check.algorithm);
    }
    std::sort(algorithms.begin(), algorithms.end(), std::greater<>());
    return algorithms;
}

ChecksumVerdict JudgeChecksums(
    const std::vector<Checksum> &checks, const std::map<DigestAlgorithm, std::string> &digests)
{
    ChecksumVerdict verdict;
    // The default kind is NoChecksum, so an empty list never reaches the Verified set below.
    if (checks.empty())
        return verdict;
    verdict.kind = ChecksumVerdict::Kind::Verified;
    verdict.algorithm = checks.front().algorithm;
    for (const Checksum &check : checks) {
        const auto digest = digests.find(check.algorithm);
        // A missing digest is compared as empty text, which can't equal the full-length hex that
        // ParseChecksum yields, so it counts as a mismatch and the message shows nothing after
        // "got sha256:".
        const std::string got = digest == digests.end() ? std::string() : digest->second;
        if (got != check.hex) {
            verdict.kind = ChecksumVerdict::Kind::Mismatch;
            verdict.expected = check;
            verdict.got = Checksum {check.algorithm, got};
            // Stops at the first failure; as typed checksums lead the list, theirs is reported
            // before a server's.
            return verdict;
        }
        // Raised only after a match, so for a verified file it ends as the strongest algorithm
        // that was checked.
        verdict.algorithm = std::max(verdict.algorithm, check.algorithm);
    }
    return verdict;
}

std::string VerifiedLine(const std::string &fileName, DigestAlgorithm algorithm)
{
    return fileName + " verified: " + std::string(AlgorithmTitle(algorithm)) + " matches";
}

std::string VerifiedNote(DigestAlgorithm algorithm)
{
    return std::string(AlgorithmTitle(algorithm)) + " verified";
}

std::string MismatchLine(
    const std::string &fileName, const std::string &host, const ChecksumVerdict &verdict)
{
    // Shares its wording with MismatchMessage, so a change there shows in both.
    return fileName + " from " + host + ": " + MismatchMessage(verdict);
}

std::string MismatchMessage(const ChecksumVerdict &verdict)
{
    return "the checksum does not match (expected " + ChecksumText(verdict.expected) + ", got "
        + ChecksumText(verdict.got) + ")";
}

std::string NotComputedLine(const std::string &fileName, const std::string &host)
{
    return fileName + " from " + host + ": the server's checksum could not be computed; the file "
        + "is not verified";
}

std::string PublishedChecksumLine(const std::string &fileName, const std::string &address)
{
    return "Found the checksum of " + fileName + " in " + address;
}

std::string NoPublishedChecksumLine(const std::string &fileName)
{
    return "Found no published checksum of " + fileName;
}

std::string StartAgainLine(const std::string &fileName, const std::string &host)
{
    return "Downloading " + fileName + " from " + host + " again from the start";
}

std::string WeakChecksumLine(const std::string &fileName, DigestAlgorithm algorithm)
{
    return fileName + ": " + std::string(AlgorithmLabel(algorithm))
        + " is a weak checksum; it finds a damaged file but not a forged one";
}
