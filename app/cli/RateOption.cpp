#include "app/cli/RateOption.h"

#include "text/LeadingNumber.h"

namespace RateOption {

namespace {

constexpr std::uint64_t kHighestRate = std::uint64_t {1} << 40;

// What a unit letter after the number multiplies it by; 0 for anything else.
std::uint64_t Unit(std::string_view suffix)
{
    if (suffix.empty())
        return 1;
    if (suffix == "k" || suffix == "K")
        return 1024;
    if (suffix == "m" || suffix == "M")
        return std::uint64_t {1024} * 1024;
    return 0;
}

} // namespace

std::optional<std::uint64_t> Parse(const std::string &text)
{
    NumberRule rule;
    rule.most = kHighestRate;
    const LeadingNumber number = ReadLeadingNumber(text, rule);
    if (!number.found)
        return std::nullopt;
    const std::uint64_t unit = Unit(std::string_view(text).substr(number.end));
    if (unit == 0 || number.magnitude > kHighestRate / unit)
        return std::nullopt;
    return number.magnitude * unit;
}

} // namespace RateOption
