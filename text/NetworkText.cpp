#include "text/NetworkText.h"

#include "text/Characters.h"

#include <cstdint>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendByteEscape(std::string &out, unsigned char byte)
{
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

void AppendCodePointEscape(std::string &out, std::uint32_t codePoint)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHexDigits[(codePoint >> shift) & 0xF];
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point, or 0.
std::size_t DecodeUtf8(std::string_view text, std::uint32_t &codePoint)
{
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
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
}

// Characters that are drawn as nothing, or that turn the direction of the text around them, so
// that a server could make its text read as something else.
bool IsInvisibleOrDirectional(std::uint32_t codePoint)
{
    return (codePoint >= 0x200B && codePoint <= 0x200F)
        || (codePoint >= 0x202A && codePoint <= 0x202E)
        || (codePoint >= 0x2066 && codePoint <= 0x2069) || codePoint == 0xFEFF;
}

} // namespace

std::string EscapeControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (IsControlCharacter(static_cast<char>(byte)))
                AppendByteEscape(out, byte);
            else if (byte == '\\')
                out += "\\\\";
            else
                out += static_cast<char>(byte);
            ++at;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text.substr(at), codePoint);
        if (length == 0) {
            AppendByteEscape(out, byte);
            ++at;
            continue;
        }
        if (codePoint <= 0x9F || codePoint == 0x2028 || codePoint == 0x2029
            || IsInvisibleOrDirectional(codePoint))
            AppendCodePointEscape(out, codePoint);
        else
            out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string ReasonPhraseText(std::string_view reason)
{
    std::size_t at = 0;
    std::size_t characters = 0;
    while (at < reason.size() && characters < kMaxReasonPhraseLength) {
        std::uint32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(reason.substr(at), codePoint);
        at += length == 0 ? 1 : length;
        ++characters;
    }
    if (at == reason.size())
        return EscapeControlCharacters(reason);
    return EscapeControlCharacters(reason.substr(0, at)) + "…";
}
