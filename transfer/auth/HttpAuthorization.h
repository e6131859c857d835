#pragma once

#include "transfer/auth/Credentials.h"
#include "transfer/auth/HttpChallenge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The answer to a server's 401 (or a proxy's 407): the value of the Authorization field for
// one new request, computed from the credentials and the challenge. Nothing here sends
// anything; the caller sends the field only to the origin the credentials are for.

// "Basic " and the base64 of "user:password" (RFC 7617). None when the user name holds a colon
// (the server could not tell it from the password) or either holds a CR, LF or NUL.
std::optional<std::string> BasicAuthorization(const Credentials &credentials);

// What a Digest answer is computed over besides the challenge and the credentials.
struct DigestRequest
{
    std::string method; // "GET"
    std::string uri; // the request target as sent: "/dir/index.html"
    std::string cnonce; // the client's nonce, new for each challenge (RandomClientNonce)
    std::uint32_t nonceCount = 1; // how many requests have answered this nonce, this one counted
};

// The Digest answer (RFC 7616): algorithm MD5, SHA-256 or either's "-sess" form, qop "auth"
// where the challenge offers it, or the old form without qop where it offers none (RFC 2069).
// None when the challenge has no realm or nonce, names another algorithm, offers qop but not
// "auth", asks for userhash, or the credentials hold a CR, LF or NUL or a user name that a
// quoted string cannot carry as it is (a quote or a backslash is escaped; other bytes go as
// they are), and where libcrypto, which the hashes come from, is missing (OpenSslLibrary loads
// it at the first need, as for TLS).
std::optional<std::string> DigestAuthorization(
    const HttpChallenge &challenge, const Credentials &credentials, const DigestRequest &request);

// The challenge to answer of those a 401 gave: Digest with SHA-256 first, then Digest with MD5,
// then Basic where `basicAllowed` (over https, or where the user allowed it over http for that
// site). None when no challenge is one of those.
const HttpChallenge *ChooseChallenge(
    const std::vector<HttpChallenge> &challenges, bool basicAllowed);

// A new client nonce: 16 random bytes in hexadecimal.
std::string RandomClientNonce();
