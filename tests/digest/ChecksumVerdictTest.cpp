/*
 * Follows checksums through the decision about a file: ChecksumsToCheck picks the values that
 * count from the typed ones and the others, AlgorithmsOf says which digests those need, and
 * JudgeChecksums compares them with the file's digests. Its verdict supplies what the text lines
 * report. Checksums and digests are fixed values, so nothing is hashed here.
 */
#include "digest/ChecksumVerdict.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

const std::string kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kOther256 = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
const std::string kSha512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
const std::string kMd5 = "900150983cd24fb0d6963f7d28e17f72";

const Checksum kTyped256 {DigestAlgorithm::Sha256, kSha256};
const Checksum kServer256 {DigestAlgorithm::Sha256, kSha256};
const Checksum kWrong256 {DigestAlgorithm::Sha256, kOther256};
const Checksum kServer512 {DigestAlgorithm::Sha512, kSha512};
const Checksum kTypedMd5 {DigestAlgorithm::Md5, kMd5};

// Plays the part of the digests computed from the file; of the checksums above only kWrong256
// disagrees with it.
const std::map<DigestAlgorithm, std::string> kFileDigests = {
    {DigestAlgorithm::Md5, kMd5},
    {DigestAlgorithm::Sha256, kSha256},
    {DigestAlgorithm::Sha512, kSha512},
};

TEST(ChecksumVerdict, ChecksEveryTypedValueAndTheStrongestOfTheOthers)
{
    EXPECT_EQ(ChecksumsToCheck({}, {}), std::vector<Checksum> {});
    EXPECT_EQ(ChecksumsToCheck({kTyped256}, {}), std::vector<Checksum> {kTyped256});
    EXPECT_EQ(ChecksumsToCheck({}, {kWrong256, kServer512}), std::vector<Checksum> {kServer512});
    // Both typed values stay in their order, even the weak md5; of the others only sha512 is kept,
    // so kServer256 falls away. The expected vector stands in parentheses because the preprocessor
    // would split the macro's arguments at the commas inside its braces.
    EXPECT_EQ(ChecksumsToCheck({kTypedMd5, kTyped256}, {kServer256, kServer512}),
        (std::vector<Checksum> {kTypedMd5, kTyped256, kServer512}));
    // Two values of the strongest algorithm are both checked; the same value once.
    EXPECT_EQ(ChecksumsToCheck({}, {kServer256, kWrong256, kServer256}),
        (std::vector<Checksum> {kServer256, kWrong256}));
    // kServer256 is the strongest of the others but equals the typed value, so it is not added
    // again.
    EXPECT_EQ(ChecksumsToCheck({kTyped256}, {kServer256}), std::vector<Checksum> {kTyped256});
}

TEST(ChecksumVerdict, NeedsEachAlgorithmOnceStrongestFirst)
{
    // kTyped256 and kWrong256 differ in hex but share sha256, so four checksums need three
    // digests.
    EXPECT_EQ(AlgorithmsOf({kTypedMd5, kTyped256, kServer512, kWrong256}),
        (std::vector<DigestAlgorithm> {
            DigestAlgorithm::Sha512, DigestAlgorithm::Sha256, DigestAlgorithm::Md5}));
}

TEST(ChecksumVerdict, WithNothingToCheckIsNeverVerified)
{
    EXPECT_EQ(JudgeChecksums({}, kFileDigests).kind, ChecksumVerdict::Kind::NoChecksum);
}

TEST(ChecksumVerdict, VerifiedNamesTheStrongestAlgorithmChecked)
{
    const ChecksumVerdict verdict =
        JudgeChecksums({kTypedMd5, kServer512, kTyped256}, kFileDigests);
    EXPECT_EQ(verdict.kind, ChecksumVerdict::Kind::Verified);
    EXPECT_EQ(VerifiedLine("file.iso", verdict.algorithm), "file.iso verified: SHA-512 matches");
    EXPECT_EQ(VerifiedLine("file.iso", JudgeChecksums({kTyped256}, kFileDigests).algorithm),
        "file.iso verified: SHA-256 matches");
}

TEST(ChecksumVerdict, AMismatchGivesTheExpectedAndTheFilesValue)
{
    // One value that fails outweighs one that matches: sha512 agrees, yet the verdict is Mismatch
    // and carries the failing sha256 pair.
    const ChecksumVerdict verdict = JudgeChecksums({kServer512, kWrong256}, kFileDigests);
    EXPECT_EQ(verdict.kind, ChecksumVerdict::Kind::Mismatch);
    EXPECT_EQ(MismatchLine("file.iso", "host", verdict),
        "file.iso from host: the checksum does not match (expected sha256:" + kOther256
            + ", got sha256:" + kSha256 + ")");
}

TEST(ChecksumVerdict, ADigestThatCouldNotBeComputedDoesNotMatch)
{
    // The digest map has no sha512 entry; a value that can't be compared must not count as
    // verified.
    EXPECT_EQ(JudgeChecksums({kServer512}, {{DigestAlgorithm::Sha256, kSha256}}).kind,
        ChecksumVerdict::Kind::Mismatch);
}

TEST(ChecksumVerdict, SaysATypedWeakChecksumIsWeak)
{
    EXPECT_EQ(WeakChecksumLine("file.iso", DigestAlgorithm::Md5),
        "file.iso: md5 is a weak checksum; it finds a damaged file but not a forged one");
}

} // namespace
