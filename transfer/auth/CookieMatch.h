#pragma once

#include "transfer/auth/Cookie.h"

#include <string>
#include <string_view>
#include <vector>

// Which of the cookies a request carries, by the rules of RFC 6265 (section 5.4): the request's
// host matches the cookie's domain (exactly for a host-only cookie, else the domain or a name
// below it, never an IP address below it), its path lies at or under the cookie's path, and a
// Secure cookie goes over https alone.

// Whether `host` (no port) domain-matches `domain` (RFC 6265, section 5.1.3).
bool DomainMatches(std::string_view host, std::string_view domain);
// Whether `requestPath` path-matches `cookiePath` (RFC 6265, section 5.1.4).
bool PathMatches(std::string_view requestPath, std::string_view cookiePath);

// The Cookie field's value for a request of `scheme` ("http", "https") to `host` for `target`
// (the request target, its query and fragment ignored): "a=1; b=2", the longer paths first;
// empty when no cookie matches.
std::string CookieLine(const std::vector<Cookie> &cookies, std::string_view scheme,
    std::string_view host, std::string_view target);
