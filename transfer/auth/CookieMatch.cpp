/*
 * Filters a list of cookies down to those one request should carry and joins them into the field's
 * value. CookieLine checks each cookie's domain, path and secure flag in turn, sorts the survivors
 * and writes them out. It leans on DomainMatches and PathMatches, which compare whole labels and
 * path segments, not bare text ends.
 */
#include "transfer/auth/CookieMatch.h"

#include "text/Characters.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

bool IsIpAddress(std::string_view host)
{
    std::string text(host);
    // An IPv6 host may come in brackets, "[::1]", which inet_pton does not take.
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    in6_addr address6 {};
    in_addr address4 {};
    return ::inet_pton(AF_INET, text.c_str(), &address4) == 1
        || ::inet_pton(AF_INET6, text.c_str(), &address6) == 1;
}

// The path of a request target, as RFC 6265 section 5.1.4 takes it: up to the query, "/" when
// it does not begin with one.
std::string_view RequestPath(std::string_view target)
{
    target = target.substr(0, target.find_first_of("?#"));
    // "/a/b?x=1" gives "/a/b", while "?x=1" is cut to nothing and becomes "/".
    if (target.empty() || target.front() != '/')
        return "/";
    return target;
}

} // namespace

bool DomainMatches(std::string_view host, std::string_view domain)
{
    if (EqualsIgnoringCase(host, domain))
        return true;
    if (domain.empty() || host.size() <= domain.size() || IsIpAddress(host))
        return false;
    const std::size_t at = host.size() - domain.size();
    return host[at - 1] == '.' && EqualsIgnoringCase(host.substr(at), domain);
}

bool PathMatches(std::string_view requestPath, std::string_view cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    if (!requestPath.starts_with(cookiePath))
        return false;
    // The request path is longer than the cookie's here, so the index is in range. "/docs" matches
    // "/docs/a" but not "/docsearch", whose next character is "e".
    return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

std::string CookieLine(const std::vector<Cookie> &cookies, std::string_view scheme,
    std::string_view host, std::string_view target)
{
    const bool secure = EqualsIgnoringCase(scheme, "https");
    const std::string_view path = RequestPath(target);
    std::vector<const Cookie *> sent;
    for (const Cookie &cookie : cookies) {
        std::string_view domain = cookie.domain;
        const bool dotted = domain.starts_with('.');
        if (dotted)
            domain.remove_prefix(1);
        // A leading dot outweighs `hostOnly`: such a cookie goes to subdomains too.
        const bool hostMatches = cookie.hostOnly && !dotted ? EqualsIgnoringCase(host, domain)
                                                            : DomainMatches(host, domain);
        // A domain of "" or "." is empty by now and would equal an empty host, so it is ruled out
        // by itself.
        if (domain.empty() || !hostMatches)
            continue;
        if (!PathMatches(path, cookie.path.empty() ? std::string_view("/") : cookie.path))
            continue;
        if (cookie.secure && !secure)
            continue;
        sent.push_back(&cookie);
    }
    // The stable sort keeps cookies with equally long paths in the order they were given.
    std::stable_sort(sent.begin(), sent.end(),
        [](const Cookie *a, const Cookie *b) { return a->path.size() > b->path.size(); });
    std::string line;
    for (const Cookie *cookie : sent) {
        if (!line.empty())
            line += "; ";
        if (!cookie->name.empty())
            line += cookie->name + '=';
        line += cookie->value;
    }
    return line;
}
