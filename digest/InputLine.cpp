/*
 * Takes a line apart by trying the trailing "label:value" form first and the leading hex form
 * second, and falls back to the whole line as address.
 */
#include "digest/InputLine.h"

#include "digest/Checksum.h"
#include "digest/DigestAlgorithm.h"

#include <string_view>

namespace {

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

InputLine SplitInputLine(const std::string &line)
{
    const std::size_t lastBlank = line.find_last_of(" \t");
    if (lastBlank != std::string::npos) {
        const std::string_view lastWord = std::string_view(line).substr(lastBlank + 1);
        const std::size_t colon = lastWord.find(':');
        const std::string address = Trimmed(std::string_view(line).substr(0, lastBlank));
        // Only the label is checked, so "sha256:xyz" is split off too and its value left to the
        // reader of the checksum.
        if (colon != std::string_view::npos && AlgorithmOfLabel(lastWord.substr(0, colon))
            && !address.empty())
            return {address, std::string(lastWord)};
    }
    for (const std::size_t digits : {std::size_t {64}, std::size_t {128}}) {
        const std::string_view front = std::string_view(line).substr(0, digits);
        // The length test ensures a full run of digits, both spaces and something after them. A
        // 128-digit line fails the round for 64, where a hex digit stands in place of the first
        // space.
        if (line.size() > digits + 2 && IsHexText(front) && line.compare(digits, 2, "  ") == 0) {
            const std::string address = Trimmed(std::string_view(line).substr(digits + 2));
            if (!address.empty())
                return {address, std::string(front)};
        }
    }
    return {line, {}};
}
