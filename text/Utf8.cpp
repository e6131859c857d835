/*
 * Decodes UTF-8 one sequence at a time and builds the text-wide checks on that decoder. DecodeUtf8
 * returns 0 for ASCII as well as for malformed bytes, so IsValidUtf8 passes ASCII before asking it
 * and takes a 0 as the end of the check.
 */
#include "text/Utf8.h"

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::size_t DecodeUtf8(std::string_view text, std::uint32_t &codePoint)
{
    // The text must not be empty. codePoint may be left half built when 0 is returned, so it
    // counts only with a length above 0.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(byte))
            return 0;
        // Each continuation byte adds six bits: E2 80 AE goes 0x2, 0x80, 0x202E.
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // The lead byte does not settle this: E0 80 AF comes to 0x2F, below the minimum of 0x800, and
    // F4 90 80 80 to 0x110000.
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text.substr(at), codePoint);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

bool IsDirectionalCharacter(std::uint32_t codePoint)
{
    return (codePoint >= 0x200B && codePoint <= 0x200F)
        || (codePoint >= 0x202A && codePoint <= 0x202E)
        || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

bool HasDirectionalCharacter(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::uint32_t codePoint = 0;
        const std::size_t length = static_cast<unsigned char>(text[at]) < 0x80
            ? 0
            : DecodeUtf8(text.substr(at), codePoint);
        if (length > 0 && IsDirectionalCharacter(codePoint))
            return true;
        // A malformed byte is stepped over alone, so a directional character after it is still
        // found.
        at += length == 0 ? 1 : length;
    }
    return false;
}
