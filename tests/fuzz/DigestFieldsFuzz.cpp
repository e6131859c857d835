// The readers of checksums from outside on any text: a server's Repr-Digest and Digest, a
// published sums file, an address file's line, a typed value and base64. None crashes, and what
// each gives holds together.

#include "digest/Base64.h"
#include "digest/Checksum.h"
#include "digest/InputLine.h"
#include "digest/SumsFile.h"
#include "transfer/http/ServerDigest.h"
#include "transfer/http/StructuredFields.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Calls abort itself rather than using assert, which NDEBUG would remove; libFuzzer reports the
// abort as a crash.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Lower-case hex digits, as many as the algorithm's digest has.
void CheckWellFormed(const Checksum &checksum)
{
    // Two digits for each byte: 64 for sha256, 128 for sha512.
    Check(checksum.hex.size() == 2 * DigestSize(checksum.algorithm));
    for (const char c : checksum.hex)
        Check((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    if (const std::optional<StructuredDictionary> dictionary = ParseStructuredDictionary(text)) {
        for (const auto &[key, member] : *dictionary) {
            Check(!key.empty());
            Check(key.front() == '*' || (key.front() >= 'a' && key.front() <= 'z'));
        }
    }

    // The text goes in raw, so it may hold line breaks that add header lines or end the head
    // early; the checks below must hold for those too.
    const ServerDigests digests = ReadServerDigests(
        "HTTP/1.1 200 OK\r\nRepr-Digest: " + text + "\r\nDigest: " + text + "\r\n\r\n");
    for (const Checksum &checksum : digests.checksums) {
        CheckWellFormed(checksum);
        Check(checksum.algorithm == DigestAlgorithm::Sha256
            || checksum.algorithm == DigestAlgorithm::Sha512);
    }
    Check(digests.ignored.size() <= 2);

    for (const DigestAlgorithm algorithm : {DigestAlgorithm::Sha256, DigestAlgorithm::Sha512}) {
        for (const bool singleFile : {false, true}) {
            const std::optional<Checksum> published =
                FindPublishedChecksum(text, "file.iso", algorithm, singleFile);
            if (published) {
                CheckWellFormed(*published);
                Check(published->algorithm == algorithm);
            }
        }
    }

    const InputLine line = SplitInputLine(text);
    // With no checksum the address must be the line untouched; with one, something must be left
    // for the address.
    Check(line.checksum.empty() ? line.address == text : !line.address.empty());
    Check(text.find(line.checksum) != std::string::npos);
    // Falls back to the whole text, so that ParseChecksum also sees input in which SplitInputLine
    // found no checksum.
    const ChecksumParseResult typed = ParseChecksum(line.checksum.empty() ? text : line.checksum);
    Check(typed.accepted == typed.rejection.empty());
    if (typed.checksum) {
        CheckWellFormed(*typed.checksum);
        // The form ChecksumText writes must parse back to the same checksum, though the typed text
        // may differ from it in case, blanks or a left-out label.
        Check(ParseChecksum(ChecksumText(*typed.checksum)).checksum == typed.checksum);
    }

    // Compares bytes and not text, as several texts decode alike: Zg and Zh== both give f, which
    // is encoded as Zg==.
    if (const std::optional<std::string> bytes = DecodeBase64(text))
        Check(DecodeBase64(EncodeBase64(*bytes)) == bytes);
    return 0;
}
