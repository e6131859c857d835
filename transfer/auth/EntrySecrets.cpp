/*
 * Turns the secrets of one entry into sealed text and back, and works out which site an address
 * names. Sealing formats the fields into clear text, hands that to the protector and wipes it;
 * opening unseals, parses and wipes in the same way. FormatEntrySecrets and ParseEntrySecrets must
 * handle the same fields in the same order, since the text holds lengths and bytes but no field
 * names.
 */
#include "transfer/auth/EntrySecrets.h"

#include "settings/DataProtector.h"
#include "text/Characters.h"
#include "text/NetworkText.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// The version of the text inside the seal.
constexpr std::string_view kSecretsVersion = "secrets1";
// More cookies than a browser hands over for one link (see BrowserLink.h) are never read back.
constexpr std::size_t kMostCookies = 1000;

// The length counts bytes, so a field may hold colons, digits or line ends without escaping: "a:b"
// is written as "3:a:b" and an empty field as "0:".
void Put(std::string &text, std::string_view field)
{
    text += std::to_string(field.size());
    text += ':';
    text += field;
}

void PutFlag(std::string &text, bool flag)
{
    Put(text, flag ? "1" : "0");
}

// Reads the fields Put wrote, one at a time; once a field is missing or broken, every later
// read fails too.
class FieldReader
{
public:
    explicit FieldReader(std::string_view text)
        : m_text(text)
    { }

    // Takes the digits before the first colon as the length, then that many bytes: "3:a:b1:1"
    // gives "a:b" and leaves "1:1" for the next read.
    std::optional<std::string> Next()
    {
        const std::size_t colon = m_text.find(':');
        if (m_failed || colon == std::string_view::npos || colon == 0)
            return Fail();
        std::size_t size = 0;
        const auto [end, error] = std::from_chars(m_text.data(), m_text.data() + colon, size);
        // The number must fill the whole stretch before the colon, so "3x:abc" fails. The size is
        // held against the bytes left after the colon: "5:abc" has 3 left and fails instead of
        // giving a short field.
        if (error != std::errc() || end != m_text.data() + colon
            || size > m_text.size() - colon - 1)
            return Fail();
        std::string field(m_text.substr(colon + 1, size));
        m_text.remove_prefix(colon + 1 + size);
        return field;
    }

    std::optional<bool> NextFlag()
    {
        const std::optional<std::string> field = Next();
        // A field that reads well but is no flag also marks the reader as failed, so the caller
        // can check several reads together afterwards.
        if (!field || (*field != "0" && *field != "1"))
            return Fail();
        return *field == "1";
    }

    std::optional<std::size_t> NextNumber(std::size_t most)
    {
        const std::optional<std::string> field = Next();
        std::size_t number = 0;
        if (!field)
            return std::nullopt;
        const auto [end, error] =
            std::from_chars(field->data(), field->data() + field->size(), number);
        // An empty field, a sign, trailing characters or a number too big for the type all fail
        // here, as does one above `most`.
        if (error != std::errc() || end != field->data() + field->size() || number > most)
            return Fail();
        return number;
    }

    bool AtEnd() const { return !m_failed && m_text.empty(); }

private:
    // Returning nullopt lets methods with different optional types all end in `return Fail()`.
    std::nullopt_t Fail()
    {
        m_failed = true;
        return std::nullopt;
    }

    std::string_view m_text;
    bool m_failed = false;
};

} // namespace

std::optional<SiteOrigin> AddressOrigin(std::string_view address)
{
    const std::size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return std::nullopt;
    const std::string scheme = LowerAscii(address.substr(0, schemeEnd));
    std::string_view authority = address.substr(schemeEnd + 3);
    // The cut at the path, query or fragment comes before the search for "@", so an "@" further on
    // in the address is not taken for the end of the user part.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last "@" ends the user part. Without one, rfind gives npos, and npos + 1 wraps to 0,
    // which keeps the whole authority.
    authority = authority.substr(authority.rfind('@') + 1);
    std::string_view host = authority;
    std::string_view port;
    // An IPv6 address has colons of its own, so the port is looked for after the closing bracket:
    // in "[::1]:8080" the bracket is at 4, the host is "::1" and the port text starts at 6.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return std::nullopt;
            port = authority.substr(close + 2);
        }
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty())
        return std::nullopt;
    // A scheme other than https and ftp gets the http port.
    std::int32_t number = scheme == "https" ? kHttpsPort : scheme == "ftp" ? kFtpPort : kHttpPort;
    // An empty port, as in "example.org:", keeps the scheme's own.
    if (!port.empty()) {
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        // from_chars accepts a minus sign, so negative numbers have to be refused here along with
        // 0.
        if (error != std::errc() || end != port.data() + port.size() || number <= 0)
            return std::nullopt;
    }
    return SiteOrigin::Of(scheme, host, number);
}

std::string FormatEntrySecrets(const EntrySecrets &secrets)
{
    std::string text;
    Put(text, kSecretsVersion);
    Put(text, secrets.userAgent);
    Put(text, secrets.referrer);
    // The flag tells the parser whether the five login fields follow; without a login they are
    // left out, not written empty.
    PutFlag(text, secrets.login.has_value());
    if (secrets.login) {
        Put(text, secrets.login->user);
        Put(text, secrets.login->password);
        Put(text, secrets.loginFor.scheme);
        Put(text, secrets.loginFor.host);
        Put(text, std::to_string(secrets.loginFor.port));
    }
    Put(text, std::to_string(secrets.cookies.size()));
    for (const Cookie &cookie : secrets.cookies) {
        Put(text, cookie.name);
        Put(text, cookie.value);
        Put(text, cookie.domain);
        Put(text, cookie.path);
        PutFlag(text, cookie.secure);
        PutFlag(text, cookie.hostOnly);
    }
    return text;
}

std::optional<EntrySecrets> ParseEntrySecrets(std::string_view text)
{
    FieldReader reader(text);
    // A failed read gives an empty optional, which also differs from the version, so empty or
    // broken text ends here too.
    if (reader.Next() != kSecretsVersion)
        return std::nullopt;
    EntrySecrets secrets;
    const auto userAgent = reader.Next();
    const auto referrer = reader.Next();
    const auto hasLogin = reader.NextFlag();
    if (!userAgent || !referrer || !hasLogin)
        return std::nullopt;
    secrets.userAgent = *userAgent;
    secrets.referrer = *referrer;
    if (*hasLogin) {
        std::optional<std::string> user = reader.Next();
        std::optional<std::string> password = reader.Next();
        const auto scheme = reader.Next();
        const auto host = reader.Next();
        // The limit makes the cast to std::int32_t below lossless.
        const auto port = reader.NextNumber(std::numeric_limits<std::int32_t>::max());
        const bool read = user && password && scheme && host && port;
        if (read)
            secrets.login.emplace(std::move(*user), std::move(*password));
        // The password may have been read although a later field is broken, so the wiping comes
        // before the return for that case.
        if (password)
            WipeText(*password);
        if (!read)
            return std::nullopt;
        secrets.loginFor = SiteOrigin::Of(*scheme, *host, static_cast<std::int32_t>(*port));
    }
    // A larger count fails before the loop starts, so altered text cannot ask for an endless list.
    const auto count = reader.NextNumber(kMostCookies);
    if (!count)
        return std::nullopt;
    for (std::size_t index = 0; index < *count; ++index) {
        Cookie cookie;
        auto name = reader.Next();
        auto value = reader.Next();
        auto domain = reader.Next();
        auto path = reader.Next();
        const auto secure = reader.NextFlag();
        const auto hostOnly = reader.NextFlag();
        if (!name || !value || !domain || !path || !secure || !hostOnly)
            return std::nullopt;
        secrets.cookies.push_back({std::move(*name), std::move(*value), std::move(*domain),
            std::move(*path), *secure, *hostOnly});
    }
    // Bytes left over after the last cookie make the whole text invalid.
    if (!reader.AtEnd())
        return std::nullopt;
    return secrets;
}

std::optional<std::string> SealEntrySecrets(
    const DataProtector &protector, const EntrySecrets &secrets)
{
    // Empty() does not look at `loginFor`, so an origin without a login is not kept.
    if (secrets.Empty())
        return std::string();
    std::string clear = FormatEntrySecrets(secrets);
    std::optional<std::string> sealed = protector.Protect(clear);
    // Wiped before the result is checked, so a failed sealing does not leave this text behind.
    WipeText(clear);
    // A text that is not sealed would keep the secrets in the clear.
    if (!sealed || !DataProtector::IsProtected(*sealed))
        return std::nullopt;
    return sealed;
}

std::optional<EntrySecrets> OpenEntrySecrets(
    const DataProtector &protector, std::string_view sealed)
{
    if (sealed.empty())
        return EntrySecrets();
    // Text without the seal's mark is refused, not parsed as clear text.
    if (!DataProtector::IsProtected(sealed))
        return std::nullopt;
    std::string clear = protector.Unprotect(sealed);
    std::optional<EntrySecrets> secrets = ParseEntrySecrets(clear);
    WipeText(clear);
    return secrets;
}
