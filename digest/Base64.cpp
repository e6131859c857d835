/*
 * Converts between bytes and base64 text, six bits to a character. Both directions share one
 * table: decoding looks up a character's position in it, encoding reads the character at a
 * position. Nothing is kept between calls.
 */
#include "digest/Base64.h"

#include <cstdint>

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(char c)
{
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace

std::optional<std::string> DecodeBase64(std::string_view text)
{
    std::size_t padding = 0;
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
        ++padding;
    }
    // One character left over carries only six bits, too few for a byte. Padding, if present, must
    // complete the group of four: "QQ" and "QQ==" pass, "QQ=" does not.
    if (padding > 2 || text.size() % 4 == 1 || (padding > 0 && (text.size() + padding) % 4 != 0))
        return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        const int sextet = SextetOf(c);
        if (sextet < 0)
            return std::nullopt;
        // Bits already written out stay in the upper part and shift away; at most 12 are ever
        // pending, so 32 suffice.
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            // For "QUI=", Q and U give 12 bits: the top 8 are 'A', and 4 wait for I, which
            // completes 'B'.
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return bytes;
}

std::string EncodeBase64(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Going through unsigned char keeps a byte of 0x80 or more from sign-extending over its
        // neighbours.
        const std::uint32_t group =
            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16)
            | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8)
            | static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // A single byte 'A' becomes 0x410000, giving "QQ" and then two "=".
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
            << 16;
        if (left == 2)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += left == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}
