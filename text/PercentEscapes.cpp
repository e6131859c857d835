/*
 * Copies the text in one pass, putting bytes in place of escapes; decoded bytes are not read
 * again, so "%2541" gives "%41".
 */
#include "text/PercentEscapes.h"

#include "text/Characters.h"

std::string DecodePercentEscapes(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: a final "%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}
