/*
 * Looks up one file's checksum in the text of a published list, given the file's name and the
 * algorithm wanted, and compares the answer with a table row. The lookup reads the coreutils form,
 * hex then name, and the BSD form, algorithm and name then hex, and passes over lines it can't
 * use. It gives nothing rather than guess: conflicting values, a name that is not exactly the
 * file's and an HTML page all end in nullopt.
 */
#include "digest/SumsFile.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string kSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const std::string kOther256 = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
const std::string kSha512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";

struct SumsCase
{
    const char *name;
    std::string text;
    std::string fileName;
    DigestAlgorithm algorithm;
    // True for a list that stands beside the download: a lone hex without a name is then taken as
    // the file's, but two such lines give none. When false, the list covers a folder and a bare
    // hex could belong to another file.
    bool singleFile;
    std::optional<std::string> hex; // none: no checksum
};

// In the escaped name the backslash before the hex marks the line: a doubled backslash then stands
// for one, and backslash n for a line feed. In the BSD row with a parenthesis the name runs to the
// last closing one, giving "a) = b.iso" and not "a". Two lines for one name are fine while their
// values agree. An HTML start behind a byte order mark and blanks still refuses the whole text,
// though a well-formed line follows.
const SumsCase kCases[] = {
    {"coreutils text mode", kOther256 + "  other.iso\n" + kSha256 + "  file.iso\n", "file.iso",
        DigestAlgorithm::Sha256, false, kSha256},
    {"coreutils binary mode", kSha256 + " *file.iso\n", "file.iso", DigestAlgorithm::Sha256, false,
        kSha256},
    {"BSD form", "SHA256 (other.iso) = " + kOther256 + "\nSHA256 (file.iso) = " + kSha256 + "\n",
        "file.iso", DigestAlgorithm::Sha256, false, kSha256},
    {"BSD form of sha512", "SHA512 (file.iso) = " + kSha512 + "\n", "file.iso",
        DigestAlgorithm::Sha512, false, kSha512},
    {"CRLF lines", kOther256 + "  other.iso\r\n" + kSha256 + "  file.iso\r\n", "file.iso",
        DigestAlgorithm::Sha256, false, kSha256},
    {"BSD form in CRLF lines", "SHA256 (file.iso) = " + kSha256 + "\r\n", "file.iso",
        DigestAlgorithm::Sha256, false, kSha256},
    {"upper case hex", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD  file.iso",
        "file.iso", DigestAlgorithm::Sha256, false, kSha256},
    {"a last line without its line feed", kSha256 + "  file.iso", "file.iso",
        DigestAlgorithm::Sha256, false, kSha256},
    {"a name holding blanks", kSha256 + "  my file.iso\n", "my file.iso", DigestAlgorithm::Sha256,
        false, kSha256},
    {"a name holding a parenthesis in the BSD form", "SHA256 (a) = b.iso) = " + kSha256 + "\n",
        "a) = b.iso", DigestAlgorithm::Sha256, false, kSha256},
    {"an escaped name", "\\" + kSha256 + "  back\\\\slash\\nline\n", "back\\slash\nline",
        DigestAlgorithm::Sha256, false, kSha256},
    {"a signed list's armour is passed over",
        "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n" + kSha256
            + "  file.iso\n-----BEGIN PGP SIGNATURE-----\n\niQIzBAEBCAAdFiEE\n"
              "-----END PGP SIGNATURE-----\n",
        "file.iso", DigestAlgorithm::Sha256, false, kSha256},
    {"the same name twice with one value", kSha256 + "  file.iso\n" + kSha256 + " *file.iso\n",
        "file.iso", DigestAlgorithm::Sha256, false, kSha256},
    {"the same name twice with two values", kSha256 + "  file.iso\n" + kOther256 + "  file.iso\n",
        "file.iso", DigestAlgorithm::Sha256, false, std::nullopt},
    {"lines for other names only", kOther256 + "  other.iso\n", "file.iso", DigestAlgorithm::Sha256,
        false, std::nullopt},
    {"a name that only ends like the file's", kSha256 + "  old-file.iso\n", "file.iso",
        DigestAlgorithm::Sha256, false, std::nullopt},
    {"a name in a folder", kSha256 + "  dir/file.iso\n", "file.iso", DigestAlgorithm::Sha256, false,
        std::nullopt},
    {"a sha512 line in a sha256 list", kSha512 + "  file.iso\n", "file.iso",
        DigestAlgorithm::Sha256, false, std::nullopt},
    {"a BSD line of another algorithm", "SHA512 (file.iso) = " + kSha256 + "\n", "file.iso",
        DigestAlgorithm::Sha256, false, std::nullopt},
    {"one blank between hex and name", kSha256 + " file.iso\n", "file.iso", DigestAlgorithm::Sha256,
        false, std::nullopt},
    {"an HTML page", "<!DOCTYPE html>\n<html><body>" + kSha256 + "  file.iso</body></html>\n",
        "file.iso", DigestAlgorithm::Sha256, false, std::nullopt},
    {"an HTML page after blanks and a byte order mark",
        "\xEF\xBB\xBF\r\n  <html>\n" + kSha256 + "  file.iso\n", "file.iso",
        DigestAlgorithm::Sha256, false, std::nullopt},
    {"the hex alone in the file beside the download", kSha256 + "\n", "file.iso",
        DigestAlgorithm::Sha256, true, kSha256},
    {"the hex alone in a folder's list", kSha256 + "\n", "file.iso", DigestAlgorithm::Sha256, false,
        std::nullopt},
    {"the hex alone twice beside the download", kSha256 + "\n" + kSha256 + "\n", "file.iso",
        DigestAlgorithm::Sha256, true, std::nullopt},
    {"the file beside the download naming another file", kSha256 + "  other.iso\n", "file.iso",
        DigestAlgorithm::Sha256, true, std::nullopt},
    {"an empty text", "", "file.iso", DigestAlgorithm::Sha256, true, std::nullopt},
};

class PublishedChecksum : public testing::TestWithParam<SumsCase>
{
};

TEST_P(PublishedChecksum, IsFoundOnlyForTheFile)
{
    const SumsCase &row = GetParam();
    const std::optional<Checksum> found =
        FindPublishedChecksum(row.text, row.fileName, row.algorithm, row.singleFile);
    if (!row.hex) {
        EXPECT_EQ(found, std::nullopt);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->algorithm, row.algorithm);
    // Hex comes back in lower case even when the list has it in upper case, so it can be compared
    // as plain text.
    EXPECT_EQ(found->hex, *row.hex);
}

INSTANTIATE_TEST_SUITE_P(SumsFile, PublishedChecksum, testing::ValuesIn(kCases),
    [](const auto &row) { return CaseName(row.param.name); });

TEST(SumsFile, ATextPastTheLimitGivesNothing)
{
    std::string text = kSha256 + "  file.iso\n";
    // The line above is 75 bytes, so the text ends up 75 over the limit; the filler is one long
    // line that names no file.
    text.append(kMaxSumsFileSize, '#');
    EXPECT_EQ(
        FindPublishedChecksum(text, "file.iso", DigestAlgorithm::Sha256, false), std::nullopt);
    // Cut to exactly the limit, the text is read again, so the limit is inclusive. Finding the
    // checksum now also shows that the refusal above came from the size and not from the filler.
    text.resize(kMaxSumsFileSize);
    EXPECT_TRUE(FindPublishedChecksum(text, "file.iso", DigestAlgorithm::Sha256, false));
}

} // namespace
