/*
 * Computes the field that answers a server's challenge, for the Basic and Digest schemes.
 * ChooseChallenge picks the challenge, and DigestAuthorization builds an answer from it, the
 * credentials and the request's own values; both read the algorithm through AlgorithmOf, so they
 * agree on what is supported. RandomClientNonce supplies the client nonce that goes into a
 * DigestRequest. A failed hash shows as empty text, which DigestAuthorization turns into no
 * answer.
 */
#include "transfer/auth/HttpAuthorization.h"

#include "text/Characters.h"
#include "transfer/net/OpenSslLibrary.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <sys/random.h>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string Hex(const unsigned char *bytes, std::size_t size)
{
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0x2F gives "2f".
        hex += kHexDigits[bytes[i] >> 4];
        hex += kHexDigits[bytes[i] & 0xF];
    }
    return hex;
}

enum class DigestHash { Md5, Sha256 };

// The hash of `text` in lower-case hexadecimal, as RFC 7616's H() and KD() are written; empty
// when libcrypto is missing.
std::string HashHex(DigestHash hash, std::string_view text)
{
    const OpenSslLibrary *openSsl = OpenSsl();
    if (!openSsl)
        return {};
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int size = 0;
    const EVP_MD *md = hash == DigestHash::Md5 ? openSsl->EVP_md5() : openSsl->EVP_sha256();
    if (openSsl->EVP_Digest(text.data(), text.size(), digest.data(), &size, md, nullptr) != 1)
        return {};
    return Hex(digest.data(), size);
}

// RFC 4648's base64, with padding.
std::string Base64(std::string_view bytes)
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    // Four characters for each started group of three bytes: 4 bytes need 8.
    encoded.reserve(4 * ((bytes.size() + 2) / 3));
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        // The cast to unsigned char comes first because a plain char of 0x80 or above may be
        // negative, and widening it would set the higher bits of the group.
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]))
            << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[at + 2]);
        encoded += kAlphabet[(group >> 18) & 0x3F];
        encoded += kAlphabet[(group >> 12) & 0x3F];
        // Missing bytes become padding. The single byte "M" (0x4D) gives the six-bit values 19 and
        // 16, then two "=": "TQ==".
        encoded += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        encoded += left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return encoded;
}

// `text` as a quoted-string.
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote or backslash inside would end or change the quoted string, so each gets a
        // backslash before it.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// Whether a qop list ("auth, auth-int") names "auth".
bool OffersAuth(std::string_view qop)
{
    std::size_t at = 0;
    // `at` may equal the size, to look at an empty last item; the step to `end + 1` then passes
    // the size and ends the loop.
    while (at <= qop.size()) {
        std::size_t end = qop.find(',', at);
        if (end == std::string_view::npos)
            end = qop.size();
        std::string_view item = qop.substr(at, end - at);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        // The whole item is compared, so "auth-int" does not count as "auth".
        if (EqualsIgnoringCase(item, "auth"))
            return true;
        at = end + 1;
    }
    return false;
}

// One supported algorithm: the hash to use, whether it is a "-sess" form, and the spelling to send
// back.
struct DigestAlgorithm
{
    DigestHash hash;
    bool session;
    const char *name;
};

std::optional<DigestAlgorithm> AlgorithmOf(const HttpChallenge &challenge)
{
    // A challenge that names no algorithm means MD5.
    const std::string name = challenge.Parameter("algorithm").value_or("MD5");
    for (const DigestAlgorithm algorithm : {DigestAlgorithm {DigestHash::Md5, false, "MD5"},
             DigestAlgorithm {DigestHash::Md5, true, "MD5-sess"},
             DigestAlgorithm {DigestHash::Sha256, false, "SHA-256"},
             DigestAlgorithm {DigestHash::Sha256, true, "SHA-256-sess"}}) {
        if (EqualsIgnoringCase(name, algorithm.name))
            return algorithm;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> BasicAuthorization(const Credentials &credentials)
{
    if (credentials.user.find(':') != std::string::npos || !IsCredentialText(credentials.user)
        || !IsCredentialText(credentials.password))
        return std::nullopt;
    std::string pair = credentials.user + ':' + credentials.password;
    std::string field = "Basic " + Base64(pair);
    WipeText(pair);
    return field;
}

// Hashes user, realm and password into `ha1` and method and target into `ha2`, then hashes both
// together with the server's nonce. The server repeats the sum, so each value sent in the field
// must be the very one that was hashed.
std::optional<std::string> DigestAuthorization(
    const HttpChallenge &challenge, const Credentials &credentials, const DigestRequest &request)
{
    if (!challenge.IsScheme("Digest") || !IsCredentialText(credentials.user)
        || !IsCredentialText(credentials.password))
        return std::nullopt;
    const std::optional<std::string> realm = challenge.Parameter("realm");
    const std::optional<std::string> nonce = challenge.Parameter("nonce");
    const std::optional<DigestAlgorithm> algorithm = AlgorithmOf(challenge);
    if (!realm || !nonce || !algorithm)
        return std::nullopt;
    // With userhash the server wants a hash in place of the user name, which is not computed here.
    if (const auto userhash = challenge.Parameter("userhash");
        userhash && EqualsIgnoringCase(*userhash, "true"))
        return std::nullopt;
    const std::optional<std::string> qop = challenge.Parameter("qop");
    if (qop && !OffersAuth(*qop))
        return std::nullopt;

    // Eight hexadecimal digits and the closing NUL, enough for any 32-bit count: 1 gives
    // "00000001" and 26 gives "0000001a". The same text goes into the hash and the nc field.
    char count[9];
    std::snprintf(count, sizeof count, "%08x", request.nonceCount);
    std::string a1 = credentials.user + ':' + *realm + ':' + credentials.password;
    std::string ha1 = HashHex(algorithm->hash, a1);
    WipeText(a1);
    // The "-sess" forms hash the first result again with both nonces, which ties it to this
    // session.
    if (algorithm->session)
        ha1 = HashHex(algorithm->hash, ha1 + ':' + *nonce + ':' + request.cnonce);
    const std::string ha2 = HashHex(algorithm->hash, request.method + ':' + request.uri);
    // With qop the count, the client nonce and "auth" go into the hash; without it they are left
    // out, and the field below leaves them out too.
    const std::string response = qop
        ? HashHex(algorithm->hash,
            ha1 + ':' + *nonce + ':' + count + ':' + request.cnonce + ":auth:" + ha2)
        : HashHex(algorithm->hash, ha1 + ':' + *nonce + ':' + ha2);
    WipeText(ha1);
    // Without libcrypto the hash is empty, and no field is better than one with a blank response.
    if (response.empty())
        return std::nullopt;

    // The algorithm, and qop and nc below, go without quotes, as RFC 7616 asks; the other values
    // are quoted strings.
    std::string field = "Digest username=" + Quoted(credentials.user) + ", realm=" + Quoted(*realm)
        + ", nonce=" + Quoted(*nonce) + ", uri=" + Quoted(request.uri)
        + ", algorithm=" + algorithm->name + ", response=" + Quoted(response);
    if (qop)
        field += std::string(", qop=auth, nc=") + count + ", cnonce=" + Quoted(request.cnonce);
    // The server's opaque value goes back to it unchanged.
    if (const std::optional<std::string> opaque = challenge.Parameter("opaque"))
        field += ", opaque=" + Quoted(*opaque);
    return field;
}

// The result points into `challenges`, so it holds only as long as that vector is neither changed
// nor destroyed.
const HttpChallenge *ChooseChallenge(
    const std::vector<HttpChallenge> &challenges, bool basicAllowed)
{
    const HttpChallenge *md5 = nullptr;
    const HttpChallenge *basic = nullptr;
    for (const HttpChallenge &challenge : challenges) {
        if (challenge.IsScheme("Digest")) {
            const std::optional<DigestAlgorithm> algorithm = AlgorithmOf(challenge);
            // A Digest challenge with an unknown algorithm is passed over, so a later one or Basic
            // can still be chosen.
            if (!algorithm)
                continue;
            // Nothing ranks higher, so the search ends here. MD5 and Basic are remembered, the
            // first of each, until the whole list has been seen.
            if (algorithm->hash == DigestHash::Sha256)
                return &challenge;
            if (!md5)
                md5 = &challenge;
        } else if (challenge.IsScheme("Basic") && basicAllowed && !basic) {
            basic = &challenge;
        }
    }
    return md5 ? md5 : basic;
}

std::string RandomClientNonce()
{
    std::array<unsigned char, 16> bytes {};
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until the array is full. Another error gives an empty nonce.
    while (got < bytes.size()) {
        const ssize_t read = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return {};
        got += static_cast<std::size_t>(read);
    }
    return Hex(bytes.data(), bytes.size());
}
