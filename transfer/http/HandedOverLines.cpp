#include "transfer/http/HandedOverLines.h"

#include "job/DownloadAddress.h"
#include "text/Characters.h"
#include "transfer/auth/AddressUserinfo.h"
#include "transfer/auth/CookieMatch.h"
#include "transfer/auth/EntrySecrets.h"

#include <vector>

namespace {

bool IsSecure(std::string_view protocol)
{
    return EqualsIgnoringCase(protocol, "https");
}

// The page's address as a Referer carries it: an http or https address, without its fragment
// and without a user part; empty for any other.
std::string RefererOf(std::string_view referrer)
{
    if (HasControlCharacter(referrer)
        || !(StartsWithIgnoringCase(referrer, "http://")
            || StartsWithIgnoringCase(referrer, "https://")))
        return {};
    return SplitUserinfo(WithoutFragment(referrer)).address;
}

// A cookie that could end its field or start another: never sent.
bool MaySend(const Cookie &cookie)
{
    return !HasControlCharacter(cookie.name) && !HasControlCharacter(cookie.value)
        && cookie.name.find_first_of(";=") == std::string::npos
        && cookie.value.find(';') == std::string::npos;
}

} // namespace

HandedOverLines::HandedOverLines(const EntrySecrets *secrets, std::string_view linkHost)
    : m_secrets(secrets)
    , m_linkHost(linkHost)
{
    m_secureSoFar = m_secrets && StartsWithIgnoringCase(m_secrets->referrer, "https://");
}

HandedOverLines::Lines HandedOverLines::Beside(
    std::string_view protocol, std::string_view host, std::string_view target) const
{
    Lines lines;
    lines.userAgent = kOwnUserAgent;
    if (!m_secrets)
        return lines;
    if (!m_secrets->userAgent.empty() && !HasControlCharacter(m_secrets->userAgent))
        lines.userAgent = m_secrets->userAgent;
    const bool web = EqualsIgnoringCase(protocol, "http") || IsSecure(protocol);
    if (web && EqualsIgnoringCase(host, m_linkHost)) {
        std::vector<Cookie> sendable;
        for (const Cookie &cookie : m_secrets->cookies) {
            if (MaySend(cookie))
                sendable.push_back(cookie);
        }
        lines.cookie = CookieLine(sendable, protocol, host, target);
    }
    if (!m_refererDropped && !(m_secureSoFar && !IsSecure(protocol)))
        lines.referer = RefererOf(m_secrets->referrer);
    return lines;
}

HandedOverLines::Lines HandedOverLines::Next(
    std::string_view protocol, std::string_view host, std::string_view target)
{
    Lines lines = Beside(protocol, host, target);
    if (m_secureSoFar && !IsSecure(protocol))
        m_refererDropped = true;
    if (IsSecure(protocol))
        m_secureSoFar = true;
    // Another host never gets the cookies again, even on a redirect back.
    if (!EqualsIgnoringCase(host, m_linkHost))
        m_linkHost.clear();
    return lines;
}
