#include "text/LeadingNumber.h"

#include "text/Characters.h"

LeadingNumber ReadLeadingNumber(std::string_view text, const NumberRule &rule)
{
    LeadingNumber number;
    bool negative = false;
    std::size_t at = 0;
    if (rule.blanks) {
        while (at < text.size() && IsBlank(text[at]))
            ++at;
    }
    if (rule.sign && at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t first = at;
    std::uint64_t magnitude = 0;
    bool past = false;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        if (past)
            continue;
        if (digit > rule.most || magnitude > (rule.most - digit) / 10)
            past = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    number.end = at;
    if (at == first || (rule.whole && at != text.size()))
        return number;
    if (past && rule.past == NumberRule::Past::Refuse) {
        number.tooLarge = true;
        return number;
    }
    number.found = true;
    number.negative = negative;
    number.magnitude = past ? rule.most : magnitude;
    return number;
}
