/*
 * Reads a checksum the user typed into an algorithm and lower-case hex, and writes checksums and
 * raw digest bytes back as text. Parsing trims blanks, then splits on whether there is a colon: a
 * label names the algorithm, while bare hex is judged by its length. Each path ends in an accepted
 * result or in one carrying a message to show.
 */
#include "digest/Checksum.h"

#include "text/Characters.h"

namespace {

constexpr const char *kUnknownAlgorithm =
    "Checksum type is not supported (use sha256, sha512, sha1 or md5).";
constexpr const char *kNotHex = "Checksum holds a character that is not a hex digit.";

std::string_view TrimmedBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

ChecksumParseResult Refused(std::string message)
{
    ChecksumParseResult result;
    result.rejection = std::move(message);
    return result;
}

ChecksumParseResult Accepted(DigestAlgorithm algorithm, std::string_view hex)
{
    ChecksumParseResult result;
    result.accepted = true;
    // Lower case matters because checksums are later compared as plain strings, against digests in
    // lower-case hex.
    result.checksum = Checksum {algorithm, LowerAscii(hex)};
    return result;
}

std::string DigitCount(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " hex digit" : " hex digits");
}

bool HasOnlyHexDigits(std::string_view text)
{
    // Empty text passes here, so callers that need at least one digit must check for it
    // themselves.
    for (const char c : text) {
        if (!IsHexDigit(c))
            return false;
    }
    return true;
}

} // namespace

std::string ChecksumText(const Checksum &checksum)
{
    return std::string(AlgorithmLabel(checksum.algorithm)) + ':' + checksum.hex;
}

ChecksumParseResult ParseChecksum(std::string_view text)
{
    text = TrimmedBlanks(text);
    if (text.empty()) {
        // Accepted without a checksum, so callers must look at the optional before using it, not
        // just at the flag.
        ChecksumParseResult nothing;
        nothing.accepted = true;
        return nothing;
    }
    // Only the first colon splits; a second one lands in the hex part and is refused there as not
    // a hex digit.
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::optional<DigestAlgorithm> algorithm = AlgorithmOfLabel(text.substr(0, colon));
        if (!algorithm)
            return Refused(kUnknownAlgorithm);
        const std::string_view hex = text.substr(colon + 1);
        if (!HasOnlyHexDigits(hex))
            return Refused(kNotHex);
        // Two hex digits stand for each digest byte, so sha256's 32 bytes need 64. A label with
        // nothing after it gets through the digit check and is refused here with "0 hex digits".
        const std::size_t wanted = 2 * DigestSize(*algorithm);
        if (hex.size() != wanted) {
            return Refused("Checksum has " + DigitCount(hex.size()) + "; "
                + std::string(AlgorithmLabel(*algorithm)) + " needs " + std::to_string(wanted)
                + '.');
        }
        return Accepted(*algorithm, hex);
    }
    if (!HasOnlyHexDigits(text))
        return Refused(kNotHex);
    for (const DigestAlgorithm algorithm : {DigestAlgorithm::Sha256, DigestAlgorithm::Sha512}) {
        if (text.size() == 2 * DigestSize(algorithm))
            return Accepted(algorithm, text);
    }
    // Bare hex of md5's or sha1's length is not taken on length alone; the message asks for the
    // label, so using a weak algorithm has to be spelled out.
    for (const DigestAlgorithm weak : {DigestAlgorithm::Md5, DigestAlgorithm::Sha1}) {
        if (text.size() == 2 * DigestSize(weak)) {
            return Refused("Checksum has " + DigitCount(text.size()) + ": write it as "
                + std::string(AlgorithmLabel(weak)) + ":HEX if it is "
                + std::string(AlgorithmLabel(weak)) + '.');
        }
    }
    return Refused(
        "Checksum has " + DigitCount(text.size()) + "; sha256 needs 64 and sha512 needs 128.");
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsHexText(std::string_view text)
{
    return !text.empty() && HasOnlyHexDigits(text);
}

std::string HexOfBytes(std::string_view bytes)
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const char c : bytes) {
        // A plain char may be negative, and its shifted value would then index outside the digits.
        // Byte 0xAF gives 10 and 15, hence "af".
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}
