#include "app/cli/RateOption.h"

namespace RateOption {

namespace {

constexpr std::uint64_t kHighestRate = std::uint64_t {1} << 40;

} // namespace

std::optional<std::uint64_t> Parse(const std::string &text)
{
    std::uint64_t unit = 1;
    std::size_t digits = text.size();
    if (!text.empty()) {
        const char last = text.back();
        if (last == 'k' || last == 'K')
            unit = 1024;
        else if (last == 'm' || last == 'M')
            unit = std::uint64_t {1024} * 1024;
        if (unit != 1)
            --digits;
    }
    if (digits == 0)
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > kHighestRate)
            return std::nullopt;
    }
    if (value > kHighestRate / unit)
        return std::nullopt;
    return value * unit;
}

} // namespace RateOption
