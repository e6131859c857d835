#pragma once

#include "transfer/net/Step.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Following an HTTP redirect: which answers are followed, where their Location leads, and when
// a chain of them must end. Pure functions over text; the requests stay with the HTTP branch.

// The redirects one attempt follows; the next one ends it.
inline constexpr int kMaxRedirects = 10;
// The longest Location, and the longest address it may lead to, that a redirect is followed to.
// Signed mirror addresses run to a few KiB, far past what a typed address may hold.
inline constexpr std::size_t kMaxRedirectAddressLength = std::size_t {16} * 1024;

// True for the status codes whose Location is followed with a new GET: 301, 302, 303, 307, 308.
bool IsFollowedRedirect(std::string_view statusCode);

// The value of the first Location field of a header block (the status line first, lines ending
// in CR LF), without the blanks around it; none when there is no such field.
std::optional<std::string_view> FindLocation(std::string_view header);

// Where a redirect leads: the next request, or why it is not made.
struct RedirectHop
{
    // Goes on when the hop is followed; otherwise fails, final.
    Step step;
    // When followed: the new address (scheme and host as given, scheme in lower case, no
    // fragment, blanks and bytes outside ASCII percent-encoded) and its parts for the request.
    std::string address;
    std::string protocol; // "http" or "https"
    std::string host; // without brackets for an IPv6 literal
    std::int32_t port = 0;
    std::string path; // the request target: path and query, at least "/"
};

// Reads location against current (an address made by RequestAddress or taken from an earlier
// hop). Refused: a Location that is empty, holds a control character, is too long, does not
// lead to an http or https address with a host, or leads from https to http. A refusal is a
// final failure: the same server will answer the same way a minute later.
RedirectHop FollowLocation(std::string_view current, std::string_view location);

// The report line of one hop: "Redirected to " and the new address.
std::string RedirectLine(const std::string &address);

// The hops of one attempt: at most kMaxRedirects of them, and never back to an address already
// requested.
class RedirectChain
{
public:
    explicit RedirectChain(const std::string &firstAddress);

    // Takes the next hop's address: goes on when it may be requested, otherwise fails, final,
    // which ends the job.
    Step Take(const std::string &address);

private:
    std::vector<std::string> m_requested;
};
