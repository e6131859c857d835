#include "transfer/http/Redirect.h"

#include "text/Characters.h"
#include "text/LeadingNumber.h"
#include "text/NetworkText.h"
#include "transfer/http/HttpHeaderField.h"
#include "transfer/http/HttpRequestText.h"
#include "transfer/http/UriReference.h"

#include <algorithm>

namespace {

constexpr const char *kNotValid = "The server redirected to an address that is not valid";
constexpr const char *kTooLong = "The server redirected to an address that is too long";
constexpr const char *kNotWeb =
    "The server redirected to an address that is neither http:// nor https://";
constexpr const char *kInsecure =
    "The server redirected the secure download to an address that is not secure";
constexpr const char *kTooMany = "The server redirected more than 10 times";
constexpr const char *kLoop = "The server redirected in a loop";

bool IsAlphaNumeric(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A host name or IPv4 address as the name look-up takes it, or an IPv6 literal in brackets.
bool IsValidHost(std::string_view host, bool bracketed)
{
    if (host.empty())
        return false;
    return std::all_of(host.begin(), host.end(), [bracketed](char c) {
        if (bracketed)
            return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':'
                || c == '.';
        return IsAlphaNumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

// Bytes that may not stand as they are in a request line: blanks and control characters, and
// bytes outside ASCII (a Location in UTF-8), among others. A "%" is left alone, so this never
// encodes twice.
std::string PercentEncode(std::string_view text)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    constexpr std::string_view kUnsafe = " \"<>\\^`{|}";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || kUnsafe.find(c) != std::string_view::npos) {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

RedirectHop Refuse(const char *message)
{
    RedirectHop hop;
    hop.step = Step::Failed(message, true);
    return hop;
}

// An address as the chain compares it: scheme and host name are the same in any case.
std::string Comparable(const std::string &address)
{
    const std::size_t hostStart = address.find("://");
    if (hostStart == std::string::npos)
        return address;
    const std::size_t pathStart = address.find('/', hostStart + 3);
    return LowerAscii(std::string_view(address).substr(0, pathStart))
        + (pathStart == std::string::npos ? std::string() : address.substr(pathStart));
}

} // namespace

bool IsFollowedRedirect(std::string_view statusCode)
{
    for (const std::string_view code : {"301", "302", "303", "307", "308"}) {
        if (statusCode == code)
            return true;
    }
    return false;
}

std::optional<std::string_view> FindLocation(std::string_view header)
{
    return FindHeaderField(header, "location");
}

// Texts here are appended piece by piece where a temporary would be added to a literal: GCC 12
// at -O3 reports a false overlap (-Wrestrict, GCC bug 105329) in that inlined copy.
RedirectHop FollowLocation(std::string_view current, std::string_view location)
{
    location = TrimBlanks(location);
    if (location.empty() || HasControlCharacter(location))
        return Refuse(kNotValid);
    if (location.size() > kMaxRedirectAddressLength)
        return Refuse(kTooLong);

    const UriReference target = SplitUriReference(ResolveReference(current, location));
    const std::string scheme = LowerAscii(target.scheme.value_or(""));
    if (scheme != "http" && scheme != "https")
        return Refuse(kNotWeb);
    if (LowerAscii(SplitUriReference(current).scheme.value_or("")) == "https" && scheme != "https")
        return Refuse(kInsecure);
    if (!target.authority)
        return Refuse(kNotValid);

    // The authority: no user name is ever sent, and the port is the protocol's own unless given.
    std::string_view hostAndPort = *target.authority;
    if (const std::size_t at = hostAndPort.rfind('@'); at != std::string_view::npos)
        hostAndPort.remove_prefix(at + 1);
    RedirectHop hop;
    hop.protocol = scheme;
    hop.port = scheme == "https" ? kHttpsPort : kHttpPort;
    std::string_view host = hostAndPort;
    std::string_view port;
    const bool bracketed = !hostAndPort.empty() && hostAndPort.front() == '[';
    if (bracketed) {
        const std::size_t close = hostAndPort.find(']');
        if (close == std::string_view::npos)
            return Refuse(kNotValid);
        host = hostAndPort.substr(1, close - 1);
        const std::string_view rest = hostAndPort.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return Refuse(kNotValid);
        port = rest.empty() ? rest : rest.substr(1);
    } else if (const std::size_t colon = hostAndPort.find(':'); colon != std::string_view::npos) {
        host = hostAndPort.substr(0, colon);
        port = hostAndPort.substr(colon + 1);
    }
    if (!IsValidHost(host, bracketed))
        return Refuse(kNotValid);
    if (!port.empty()) {
        const LeadingNumber number = ReadLeadingNumber(port, {.most = 65535, .whole = true});
        if (!number.found || number.magnitude < 1)
            return Refuse(kNotValid);
        hop.port = static_cast<std::int32_t>(number.magnitude);
    }
    hop.host = std::string(host);

    hop.path = PercentEncode(target.path.empty() ? "/" : target.path);
    if (target.query) {
        hop.path += '?';
        hop.path += PercentEncode(*target.query);
    }
    hop.address = RequestAddress(scheme, hop.host, hop.port, hop.path);
    if (hop.address.size() > kMaxRedirectAddressLength)
        return Refuse(kTooLong);
    return hop;
}

std::string RedirectLine(const std::string &address)
{
    return "Redirected to " + address;
}

RedirectChain::RedirectChain(const std::string &firstAddress)
{
    m_requested.push_back(Comparable(firstAddress));
}

Step RedirectChain::Take(const std::string &address)
{
    const std::string comparable = Comparable(address);
    if (std::find(m_requested.begin(), m_requested.end(), comparable) != m_requested.end())
        return Step::Failed(kLoop, true);
    if (m_requested.size() > static_cast<std::size_t>(kMaxRedirects))
        return Step::Failed(kTooMany, true);
    m_requested.push_back(comparable);
    return Step::GoOn();
}
