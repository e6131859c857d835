/*
 * Turns the two digest fields of a response's header block into hex checksums. The lines of each
 * field are first joined into one string, which then goes to that field's own reader: the
 * dictionary parser for Repr-Digest, a plain split at commas for Digest. A reader that returns
 * none marks its field as malformed, and only that field is dropped and reported. An empty list
 * means the field held no algorithm in use, which is not reported.
 */
#include "transfer/http/ServerDigest.h"

#include "digest/Base64.h"
#include "text/Characters.h"
#include "transfer/http/HttpHeaderField.h"
#include "transfer/http/StructuredFields.h"

#include <optional>

namespace {

constexpr const char *kMalformedReprDigest =
    "The server's Repr-Digest is malformed and is not used";
constexpr const char *kMalformedDigest = "The server's Digest is malformed and is not used";

struct NamedAlgorithm
{
    std::string_view name;
    DigestAlgorithm algorithm;
};

// The names each field gives the algorithms that are used; Repr-Digest's keys are lower case,
// Digest's in any case.
constexpr NamedAlgorithm kReprDigestKeys[] = {
    {"sha-256", DigestAlgorithm::Sha256},
    {"sha-512", DigestAlgorithm::Sha512},
};

// Every line named `name`, joined with commas; none when there is no such line.
std::optional<std::string> CombinedField(std::string_view header, std::string_view name)
{
    std::optional<std::string> combined;
    ForEachHeaderField(header, [&](std::string_view fieldName, std::string_view value) {
        if (EqualsIgnoringCase(fieldName, name)) {
            // A line with an empty value still makes the result present, so the field counts as
            // given. Two lines holding a and b become "a, b".
            if (combined)
                *combined += ", ";
            else
                combined.emplace();
            *combined += TrimBlanks(value);
        }
        return true;
    });
    return combined;
}

// None means the algorithm is passed over, not that the field fails. With anyCase "SHA-256"
// matches; without it only the exact lower-case name does.
std::optional<DigestAlgorithm> UsedAlgorithm(std::string_view name, bool anyCase)
{
    for (const auto &[known, algorithm] : kReprDigestKeys) {
        if (anyCase ? EqualsIgnoringCase(name, known) : name == known)
            return algorithm;
    }
    return std::nullopt;
}

// Repr-Digest's checksums; none when the field must be ignored.
std::optional<std::vector<Checksum>> ReprDigestChecksums(std::string_view value)
{
    const std::optional<StructuredDictionary> dictionary = ParseStructuredDictionary(value);
    if (!dictionary)
        return std::nullopt;
    std::vector<Checksum> checksums;
    for (const auto &[key, member] : *dictionary) {
        const std::optional<DigestAlgorithm> algorithm = UsedAlgorithm(key, false);
        if (!algorithm)
            continue;
        // The text is already decoded, so its size is the digest's length in bytes, 32 for
        // sha-256. One wrong member also discards the checksums gathered before it.
        if (member.kind != StructuredMember::Kind::ByteSequence
            || member.text.size() != DigestSize(*algorithm))
            return std::nullopt;
        checksums.push_back({*algorithm, HexOfBytes(member.text)});
    }
    return checksums;
}

// Digest's checksums, "SHA-256=BASE64, MD5=BASE64"; none when the field must be ignored.
std::optional<std::vector<Checksum>> DigestChecksums(std::string_view value)
{
    std::vector<Checksum> checksums;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view instance = TrimBlanks(value.substr(0, comma));
        // The rest moves on before any continue below, so an empty or unknown entry can't be read
        // again. `instance` still points into the caller's text.
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
        if (instance.empty())
            continue;
        // The first equals sign ends the name; later ones belong to the value, as base64 padding
        // does.
        const std::size_t equals = instance.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::optional<DigestAlgorithm> algorithm =
            UsedAlgorithm(instance.substr(0, equals), true);
        if (!algorithm)
            continue;
        const std::optional<std::string> bytes = DecodeBase64(instance.substr(equals + 1));
        if (!bytes || bytes->size() != DigestSize(*algorithm))
            return std::nullopt;
        checksums.push_back({*algorithm, HexOfBytes(*bytes)});
    }
    return checksums;
}

} // namespace

ServerDigests ReadServerDigests(std::string_view header)
{
    ServerDigests digests;
    if (const std::optional<std::string> reprDigest = CombinedField(header, "Repr-Digest")) {
        if (std::optional<std::vector<Checksum>> checksums = ReprDigestChecksums(*reprDigest))
            digests.checksums = std::move(*checksums);
        else
            digests.ignored.emplace_back(kMalformedReprDigest);
    }
    // Digest's checksums go after those of Repr-Digest, so an algorithm given by both fields is
    // listed twice.
    if (const std::optional<std::string> digest = CombinedField(header, "Digest")) {
        if (std::optional<std::vector<Checksum>> checksums = DigestChecksums(*digest))
            digests.checksums.insert(digests.checksums.end(), checksums->begin(), checksums->end());
        else
            digests.ignored.emplace_back(kMalformedDigest);
    }
    return digests;
}
