#include "transfer/auth/HttpAuthorization.h"

#include "text/Characters.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string Hex(const unsigned char *bytes, std::size_t size)
{
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += kHexDigits[bytes[i] >> 4];
        hex += kHexDigits[bytes[i] & 0xF];
    }
    return hex;
}

enum class DigestHash { Md5, Sha256 };

// The hash of `text` in lower-case hexadecimal, as RFC 7616's H() and KD() are written.
std::string HashHex(DigestHash hash, std::string_view text)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int size = 0;
    const EVP_MD *md = hash == DigestHash::Md5 ? EVP_md5() : EVP_sha256();
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, md, nullptr) != 1)
        return {};
    return Hex(digest.data(), size);
}

std::string Base64(std::string_view bytes)
{
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(encoded.data()),
        reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
    encoded.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return encoded;
}

// `text` as a quoted-string.
std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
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
    while (at <= qop.size()) {
        std::size_t end = qop.find(',', at);
        if (end == std::string_view::npos)
            end = qop.size();
        std::string_view item = qop.substr(at, end - at);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (EqualsIgnoringCase(item, "auth"))
            return true;
        at = end + 1;
    }
    return false;
}

struct DigestAlgorithm
{
    DigestHash hash;
    bool session;
    const char *name;
};

std::optional<DigestAlgorithm> AlgorithmOf(const HttpChallenge &challenge)
{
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
    if (const auto userhash = challenge.Parameter("userhash");
        userhash && EqualsIgnoringCase(*userhash, "true"))
        return std::nullopt;
    const std::optional<std::string> qop = challenge.Parameter("qop");
    if (qop && !OffersAuth(*qop))
        return std::nullopt;

    char count[9];
    std::snprintf(count, sizeof count, "%08x", request.nonceCount);
    std::string a1 = credentials.user + ':' + *realm + ':' + credentials.password;
    std::string ha1 = HashHex(algorithm->hash, a1);
    WipeText(a1);
    if (algorithm->session)
        ha1 = HashHex(algorithm->hash, ha1 + ':' + *nonce + ':' + request.cnonce);
    const std::string ha2 = HashHex(algorithm->hash, request.method + ':' + request.uri);
    const std::string response = qop
        ? HashHex(algorithm->hash,
            ha1 + ':' + *nonce + ':' + count + ':' + request.cnonce + ":auth:" + ha2)
        : HashHex(algorithm->hash, ha1 + ':' + *nonce + ':' + ha2);
    WipeText(ha1);
    if (response.empty())
        return std::nullopt;

    std::string field = "Digest username=" + Quoted(credentials.user) + ", realm=" + Quoted(*realm)
        + ", nonce=" + Quoted(*nonce) + ", uri=" + Quoted(request.uri)
        + ", algorithm=" + algorithm->name + ", response=" + Quoted(response);
    if (qop)
        field += std::string(", qop=auth, nc=") + count + ", cnonce=" + Quoted(request.cnonce);
    if (const std::optional<std::string> opaque = challenge.Parameter("opaque"))
        field += ", opaque=" + Quoted(*opaque);
    return field;
}

const HttpChallenge *ChooseChallenge(
    const std::vector<HttpChallenge> &challenges, bool basicAllowed)
{
    const HttpChallenge *md5 = nullptr;
    const HttpChallenge *basic = nullptr;
    for (const HttpChallenge &challenge : challenges) {
        if (challenge.IsScheme("Digest")) {
            const std::optional<DigestAlgorithm> algorithm = AlgorithmOf(challenge);
            if (!algorithm)
                continue;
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
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return {};
    return Hex(bytes.data(), bytes.size());
}
