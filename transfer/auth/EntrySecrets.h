#pragma once

#include "transfer/auth/Cookie.h"
#include "transfer/auth/Credentials.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DataProtector;

// What one download carries that is never shown or kept in the clear: what the browser handed
// over with its link (the cookies it holds for the address, the page's address as referrer, its
// user agent) and a login taken out of the address's user part, for the address's own site. A
// list entry keeps them sealed (SealEntrySecrets) while it can still run, and its job holds them
// open for its requests alone.
struct EntrySecrets
{
    std::string userAgent; // empty: the program's own
    std::string referrer; // empty: none is sent
    std::vector<Cookie> cookies;
    std::optional<Credentials> login;
    SiteOrigin loginFor; // the site the login was typed for

    bool Empty() const
    {
        return userAgent.empty() && referrer.empty() && cookies.empty() && !login;
    }
    friend bool operator==(const EntrySecrets &, const EntrySecrets &) = default;
};

// The site an address names in its own authority (before any address embedded in it): the
// scheme in lower case, the host (an IPv6 address without its brackets) and the port, the
// scheme's own when none is written. None when the address has no "://" or no host.
std::optional<SiteOrigin> AddressOrigin(std::string_view address);

// The secrets as one text sealed by `protector` (DataProtector::Protect), or none when no key
// could be had. Empty secrets seal to the empty text.
std::optional<std::string> SealEntrySecrets(
    const DataProtector &protector, const EntrySecrets &secrets);
// The secrets of a sealed text; none when it can't be opened (the key gone, the text altered).
// The empty text gives empty secrets.
std::optional<EntrySecrets> OpenEntrySecrets(
    const DataProtector &protector, std::string_view sealed);

// The clear text inside the seal, and back (for the tests and the fuzz target): each field as its
// length in decimal, ":" and its bytes.
std::string FormatEntrySecrets(const EntrySecrets &secrets);
std::optional<EntrySecrets> ParseEntrySecrets(std::string_view text);
