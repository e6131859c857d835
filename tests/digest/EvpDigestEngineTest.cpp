/*
 * Checks digests computed through a table of libcrypto functions, which the engine gets from a
 * loader that a test may replace. Start gives a running digest, Add feeds it bytes in pieces of
 * any size, and FinishHex gives the result as lower-case hex. DownloadDigests runs several such
 * digests over the same bytes and gives their results in a map by algorithm.
 */
#include "digest/evp/EvpDigestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

// FIPS 180-2's examples, and RFC 1321's and 3174's.
const struct
{
    DigestAlgorithm algorithm;
    const char *hex; // of "abc"
} kVectors[] = {
    {DigestAlgorithm::Md5, "900150983cd24fb0d6963f7d28e17f72"},
    {DigestAlgorithm::Sha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {DigestAlgorithm::Sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {DigestAlgorithm::Sha512,
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
};

// libcrypto's table with one function missing.
const EvpFunctions *WithoutUpdate()
{
    // A copy, so the loader's own table keeps its update function for the other tests; static, so
    // the pointer returned stays valid. Needs libcrypto loaded, as the loader's result is
    // dereferenced.
    static EvpFunctions table = *LoadedEvpFunctions();
    table.update = nullptr;
    return &table;
}

TEST(EvpDigestEngine, LoadsLibcryptoAtTheFirstDigestOnly)
{
    // The test program links no libcrypto of its own: the engine's table is the loader's.
    ASSERT_NE(LoadedEvpFunctions(), nullptr);
    EXPECT_EQ(LoadedEvpFunctions(), LoadedEvpFunctions());
}

TEST(EvpDigestEngine, ComputesEachAlgorithmsDigest)
{
    EvpDigestEngine engine;
    for (const auto &[algorithm, hex] : kVectors) {
        std::unique_ptr<RunningDigest> digest = engine.Start(algorithm);
        ASSERT_TRUE(digest) << AlgorithmLabel(algorithm);
        digest->Add("abc", 3);
        EXPECT_EQ(digest->FinishHex(), hex) << AlgorithmLabel(algorithm);
    }
}

TEST(EvpDigestEngine, GivesTheSameDigestWhateverThePieces)
{
    std::string bytes;
    // i * 7 alone would repeat every 256 bytes; adding i / 256 makes neighbouring blocks differ.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>(i * 7 + i / 256);
    EvpDigestEngine engine;
    std::unique_ptr<RunningDigest> whole = engine.Start(DigestAlgorithm::Sha512);
    whole->Add(bytes.data(), bytes.size());
    std::unique_ptr<RunningDigest> pieces = engine.Start(DigestAlgorithm::Sha512);
    // Piece sizes run 1, 4, 13, 40 and on, never 0 and at most 65537, so the loop always advances.
    // The position must move by the old size before size changes; min cuts the last piece to what
    // is left.
    for (std::size_t at = 0, size = 1; at < bytes.size(); at += size, size = size * 3 % 65537 + 1)
        pieces->Add(bytes.data() + at, std::min(size, bytes.size() - at));
    pieces->Add(bytes.data(), 0);
    EXPECT_EQ(pieces->FinishHex(), whole->FinishHex());
}

TEST(EvpDigestEngine, StartsNoneWithAFunctionMissing)
{
    EvpDigestEngine engine(WithoutUpdate);
    EXPECT_EQ(engine.Start(DigestAlgorithm::Sha256), nullptr);
    EvpDigestEngine none([]() -> const EvpFunctions * { return nullptr; });
    EXPECT_EQ(none.Start(DigestAlgorithm::Sha256), nullptr);

    DownloadDigests digests;
    EXPECT_FALSE(digests.Start(engine, {DigestAlgorithm::Sha256}));
    EXPECT_TRUE(digests.Empty());
}

TEST(EvpDigestEngine, FeedsADownloadsDigestsTogether)
{
    EvpDigestEngine engine;
    DownloadDigests digests;
    ASSERT_TRUE(digests.Start(engine, {DigestAlgorithm::Sha512, DigestAlgorithm::Sha256}));
    digests.Add("a", 1);
    digests.Add("bc", 2);
    const std::map<DigestAlgorithm, std::string> hex = digests.Finish();
    EXPECT_EQ(hex.size(), 2U);
    // Rows 2 and 3 of kVectors are sha256 and sha512, so reordering that table breaks these two
    // lines.
    EXPECT_EQ(hex.at(DigestAlgorithm::Sha256), kVectors[2].hex);
    EXPECT_EQ(hex.at(DigestAlgorithm::Sha512), kVectors[3].hex);
    EXPECT_TRUE(digests.Empty());
}

} // namespace
