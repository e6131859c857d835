#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The digest algorithms a download may be checked with, weakest first: the order is their
// strength, so the strongest of several is the greatest.
enum class DigestAlgorithm {
    Md5,
    Sha1,
    Sha256,
    Sha512,
};

// The name a checksum is typed with, before its colon: "md5", "sha1", "sha256", "sha512".
std::string_view AlgorithmLabel(DigestAlgorithm algorithm);

// The name a report line gives it: "MD5", "SHA-1", "SHA-256", "SHA-512".
std::string_view AlgorithmTitle(DigestAlgorithm algorithm);

// The length of its digest in bytes (16, 20, 32, 64); in hex digits, twice that.
std::size_t DigestSize(DigestAlgorithm algorithm);

// md5 and sha1: they find a damaged file, but a changed file can be made to match them.
bool IsWeak(DigestAlgorithm algorithm);

// The algorithm typed as `label` ("sha256", in any letter case); none for another name.
std::optional<DigestAlgorithm> AlgorithmOfLabel(std::string_view label);
