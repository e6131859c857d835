#include "text/NetworkText.h"

#include "text/Characters.h"
#include "text/Utf8.h"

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

// Characters that are drawn as nothing, or that turn the direction of the text around them, so
// that a server could make its text read as something else.
bool IsInvisibleOrDirectional(std::uint32_t codePoint)
{
    return IsDirectionalCharacter(codePoint) || codePoint == 0xFEFF;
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
