#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One challenge of a WWW-Authenticate (or Proxy-Authenticate) field: its scheme and its
// parameters (RFC 9110, section 11): `Digest realm="x", qop="auth", nonce="…"`.
struct HttpChallenge
{
    std::string scheme; // as sent; compare without regard to letter case
    std::vector<std::pair<std::string, std::string>>
        parameters; // names in lower case, values unquoted
    std::string token68; // the one token of a scheme that takes no parameters, if given

    // The value of the parameter `name` (lower case), if given.
    std::optional<std::string> Parameter(std::string_view name) const;
    bool IsScheme(std::string_view name) const;
};

// The challenges of one field's value, in order. Several fields of the same name are read one
// by one and their challenges put together by the caller. What cannot be read ends the list
// there: the challenges before it stand.
std::vector<HttpChallenge> ParseChallenges(std::string_view value);
