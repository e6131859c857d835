/*
 * Runs ReadServerDigests over a table of response headers and checks both things it returns: the
 * checksums it accepted and the messages about fields it set aside. Each row supplies only header
 * lines, and the one test body wraps them into a full response head. Together the rows fix the
 * rules between fields: Repr-Digest and the older Digest both count, Content-Digest adds nothing,
 * and a malformed field is dropped whole with a message while the other is still used.
 */
#include "transfer/http/ServerDigest.h"

#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The digests of the representation {"hello": "world"}, RFC 9530's example.
const std::string kBase64Sha256 = "X48E9qOokqqrvdts8nOJRJN3OWDUoyWxBf7kbu9DBPE=";
// The same 32 bytes as the base64 above: its first four characters, X48E, decode to 5f 8f 04.
const std::string kHexSha256 = "5f8f04f6a3a892aaabbddb6cf273894493773960d4a325b105fee46eef4304f1";
const std::string kBase64Sha512 = "WZDPaVn/7XgHaAy8pmojAkGWoRx2UFChF41A2svX+TaPm+AbwAgBWnrIiYllu7BN"
                                  "NyealdVLvRwEmTHWXvJwew==";
const std::string kHexSha512 = "5990cf6959ffed7807680cbca66a23024196a11c765050a1178d40dacbd7f936"
                               "8f9be01bc008015a7ac8898965bbb04d37279a95d54bbd1c049931d65ef2707b";

// Expected checksums hold hex although the headers carry base64, so a row passes only if the value
// was decoded and written out again in lower-case hex.
const Checksum kSha256 {DigestAlgorithm::Sha256, kHexSha256};
const Checksum kSha512 {DigestAlgorithm::Sha512, kHexSha512};

// Compared as whole strings, so a change of wording in the reader must be repeated here.
const std::string kMalformedRepr = "The server's Repr-Digest is malformed and is not used";
const std::string kMalformedDigest = "The server's Digest is malformed and is not used";

struct DigestCase
{
    const char *name;
    // Each line brings its own \r\n, because the test adds only the one that ends the head.
    std::string fields; // the header lines after the status line
    // Compared in order: Repr-Digest's checksums come before Digest's even when Digest was sent
    // first, as the row "both fields" shows.
    std::vector<Checksum> checksums;
    std::vector<std::string> ignored;
};

// Built from the strings above when the program starts, so it must stay below them. Cutting the
// sha-256 text to 43 of its 44 characters removes just the padding and is accepted; cutting it to
// 20 leaves 15 bytes instead of 32 and is malformed. Unknown or weak algorithms are passed over
// without a message.
const DigestCase kCases[] = {
    {"no digest field", "Content-Length: 18\r\n", {}, {}},
    {"Repr-Digest with sha-256", "Repr-Digest: sha-256=:" + kBase64Sha256 + ":\r\n", {kSha256}, {}},
    {"Repr-Digest with sha-512", "Repr-Digest: sha-512=:" + kBase64Sha512 + ":\r\n", {kSha512}, {}},
    {"Repr-Digest with both",
        "Repr-Digest: sha-256=:" + kBase64Sha256 + ":, sha-512=:" + kBase64Sha512 + ":\r\n",
        {kSha256, kSha512}, {}},
    {"Repr-Digest on two lines",
        "Repr-Digest: sha-512=:" + kBase64Sha512 + ":\r\nrepr-digest: sha-256=:" + kBase64Sha256
            + ":\r\n",
        {kSha512, kSha256}, {}},
    {"Repr-Digest with parameters and unknown members",
        "Repr-Digest: unixsum=:AAAA:, md5=:AAAAAAAAAAAAAAAAAAAAAA==:, sha-256=:" + kBase64Sha256
            + ":;x=1, new-hash=?1\r\n",
        {kSha256}, {}},
    {"Repr-Digest without padding",
        "Repr-Digest: sha-256=:" + kBase64Sha256.substr(0, 43) + ":\r\n", {kSha256}, {}},
    {"a malformed Repr-Digest", "Repr-Digest: sha-256=" + kBase64Sha256 + "\r\n", {},
        {kMalformedRepr}},
    {"a Repr-Digest of the wrong length", "Repr-Digest: sha-256=:" + kBase64Sha512 + ":\r\n", {},
        {kMalformedRepr}},
    {"a Repr-Digest whose sha-256 is a string", "Repr-Digest: sha-256=\"" + kHexSha256 + "\"\r\n",
        {}, {kMalformedRepr}},
    {"Content-Digest alone", "Content-Digest: sha-256=:" + kBase64Sha256 + ":\r\n", {}, {}},
    {"Content-Digest beside Repr-Digest",
        "Content-Digest: sha-512=:" + kBase64Sha512 + ":\r\nRepr-Digest: sha-256=:" + kBase64Sha256
            + ":\r\n",
        {kSha256}, {}},
    {"the older Digest", "Digest: SHA-256=" + kBase64Sha256 + "\r\n", {kSha256}, {}},
    {"the older Digest in any case with a weak one",
        "Digest: md5=HUXZLQLMuI/KZ5KDcJPcOA==, sha-512=" + kBase64Sha512 + "\r\n", {kSha512}, {}},
    {"a malformed older Digest", "Digest: SHA-256=" + kBase64Sha256.substr(0, 20) + "\r\n", {},
        {kMalformedDigest}},
    {"both fields",
        "Digest: SHA-256=" + kBase64Sha256 + "\r\nRepr-Digest: sha-512=:" + kBase64Sha512 + ":\r\n",
        {kSha512, kSha256}, {}},
    {"a malformed Repr-Digest beside a good Digest",
        "Repr-Digest: sha-256=:" + kBase64Sha256 + ":,\r\nDigest: SHA-256=" + kBase64Sha256
            + "\r\n",
        {kSha256}, {kMalformedRepr}},
};

class ServerDigest : public testing::TestWithParam<DigestCase>
{
};

TEST_P(ServerDigest, ReadsTheWholeFilesDigests)
{
    const ServerDigests digests =
        ReadServerDigests("HTTP/1.1 200 OK\r\n" + GetParam().fields + "\r\n");
    EXPECT_EQ(digests.checksums, GetParam().checksums);
    EXPECT_EQ(digests.ignored, GetParam().ignored);
}

// googletest allows only letters, digits and underscores in a case's name, and the rows' names
// have blanks and hyphens, hence CaseName.
INSTANTIATE_TEST_SUITE_P(ServerDigest, ServerDigest, testing::ValuesIn(kCases),
    [](const auto &row) { return CaseName(row.param.name); });

} // namespace
