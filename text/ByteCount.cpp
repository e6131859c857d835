#include "text/ByteCount.h"

std::string FormatByteCount(std::int64_t count)
{
    const std::string plain = std::to_string(count);
    const std::size_t signLength = count < 0 ? 1 : 0;
    const std::size_t digits = plain.size() - signLength;

    std::string grouped = plain.substr(0, signLength);
    for (std::size_t i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0)
            grouped += ',';
        grouped += plain[signLength + i];
    }
    return grouped;
}
