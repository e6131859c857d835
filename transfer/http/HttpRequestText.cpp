#include "transfer/http/HttpRequestText.h"

#include "text/NetworkText.h"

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
    // The brackets of an IPv6 address stay in the host of a whole address, which a proxy gets.
    std::size_t hostStart = std::string_view::npos;
    std::size_t hostEnd = std::string_view::npos;
    if (const std::size_t slashes = target.find("//"); slashes != std::string_view::npos
        && target.substr(0, slashes).find('/') == std::string_view::npos) {
        hostStart = slashes + 2;
        hostEnd = target.find_first_of("/?#", hostStart);
        if (hostEnd == std::string_view::npos)
            hostEnd = target.size();
    }
    for (std::size_t i = 0; i < target.size(); ++i) {
        const char c = target[i];
        const bool escapeAlready = c == '%' && i + 2 < target.size() && IsHexDigit(target[i + 1])
            && IsHexDigit(target[i + 2]);
        const bool hostBracket = (c == '[' || c == ']') && hostStart != std::string_view::npos
            && i >= hostStart && i < hostEnd;
        if (MayStandInTarget(c) || escapeAlready || hostBracket) {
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

std::string HostAndPort(const std::string &host, std::int32_t port, bool secure)
{
    std::string shown;
    if (host.find(':') != std::string::npos) {
        shown += '[';
        shown += host;
        shown += ']';
    } else {
        shown = host;
    }
    if (port != (secure ? kHttpsPort : kHttpPort)) {
        shown += ':';
        shown += std::to_string(port);
    }
    return shown;
}

std::string RequestAddress(const std::string &protocol, const std::string &host, std::int32_t port,
    const std::string &path)
{
    std::string address = protocol;
    address += "://";
    address += HostAndPort(host, port, protocol == "https");
    address += path;
    return address;
}
