#include "transfer/http/HttpRequestText.h"

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The characters a request target holds as they are: the unreserved ones, the sub-delimiters,
// and ":", "@", "/" and "?".
bool MayStandInTarget(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    constexpr std::string_view kOthers = "-._~!$&'()*+,;=:@/?";
    return kOthers.find(c) != std::string_view::npos;
}

} // namespace

std::string EncodeRequestTarget(std::string_view target)
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        const char c = target[i];
        const bool escapeAlready = c == '%' && i + 2 < target.size() && IsHexDigit(target[i + 1])
            && IsHexDigit(target[i + 2]);
        if (MayStandInTarget(c) || escapeAlready) {
            encoded += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += kHexDigits[byte >> 4];
        encoded += kHexDigits[byte & 0xF];
    }
    return encoded;
}

std::string AddressAuthority(std::string_view address)
{
    const std::size_t slashes = address.find("//");
    if (slashes == std::string_view::npos)
        return {};
    const std::string_view rest = address.substr(slashes + 2);
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}
