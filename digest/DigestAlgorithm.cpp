/*
 * Answers questions about a digest algorithm from one constant table, searched row by row: by enum
 * value for its names and length, or by typed label to get back to the value. A new algorithm
 * needs a row here as well as an enumerator; the weakness test names its values itself and doesn't
 * read the table.
 */
#include "digest/DigestAlgorithm.h"

#include "text/Characters.h"

#include <array>

namespace {

struct AlgorithmNames
{
    DigestAlgorithm algorithm;
    std::string_view label;
    std::string_view title;
    std::size_t size;
};

constexpr std::array<AlgorithmNames, 4> kAlgorithms = {{
    {DigestAlgorithm::Md5, "md5", "MD5", 16},
    {DigestAlgorithm::Sha1, "sha1", "SHA-1", 20},
    {DigestAlgorithm::Sha256, "sha256", "SHA-256", 32},
    {DigestAlgorithm::Sha512, "sha512", "SHA-512", 64},
}};

const AlgorithmNames &NamesOf(DigestAlgorithm algorithm)
{
    for (const AlgorithmNames &names : kAlgorithms) {
        if (names.algorithm == algorithm)
            return names;
    }
    // A value without a row gets the last one, SHA-512's, so the reference is valid whatever is
    // passed in.
    return kAlgorithms.back();
}

} // namespace

std::string_view AlgorithmLabel(DigestAlgorithm algorithm)
{
    return NamesOf(algorithm).label;
}

std::string_view AlgorithmTitle(DigestAlgorithm algorithm)
{
    return NamesOf(algorithm).title;
}

std::size_t DigestSize(DigestAlgorithm algorithm)
{
    return NamesOf(algorithm).size;
}

bool IsWeak(DigestAlgorithm algorithm)
{
    return algorithm == DigestAlgorithm::Md5 || algorithm == DigestAlgorithm::Sha1;
}

std::optional<DigestAlgorithm> AlgorithmOfLabel(std::string_view label)
{
    for (const AlgorithmNames &names : kAlgorithms) {
        if (EqualsIgnoringCase(label, names.label))
            return names.algorithm;
    }
    return std::nullopt;
}
