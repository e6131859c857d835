#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SettingsStore;

// One site's login as the user keeps it in "Logins": the site (scheme, host and port, the scheme
// and host in lower case), the user name, the password, and where the user lets it go without
// encryption. The password is wiped when the login goes.
struct StoredLogin
{
    std::string scheme;
    std::string host;
    std::int32_t port = 0;
    std::string user;
    std::string password;
    // "Allow over http": HTTP Basic may send it over plain http.
    bool allowOverHttp = false;
    // "Allow over an unencrypted connection": FTP may send it with USER and PASS.
    bool allowUnencrypted = false;

    StoredLogin() = default;
    StoredLogin(const StoredLogin &) = default;
    StoredLogin(StoredLogin &&) noexcept = default;
    StoredLogin &operator=(const StoredLogin &) = default;
    StoredLogin &operator=(StoredLogin &&) noexcept = default;
    ~StoredLogin();

    // "https://example.org:443", as the list shows it; an IPv6 host in brackets.
    std::string SiteText() const;
    bool IsFor(std::string_view scheme, std::string_view host, std::int32_t port) const;

    friend bool operator==(const StoredLogin &, const StoredLogin &) = default;
};

// A site as the user types it: "scheme://host", "scheme://host:port" or either with a path
// after it, the scheme http, https or ftp; without a port, the scheme's own. Nothing else
// (a user part, a blank, a control character, a port outside 1 to 65535) is a site.
struct SiteText
{
    std::string scheme;
    std::string host;
    std::int32_t port = 0;
};
std::optional<SiteText> ParseSiteText(std::string_view text);

// The logins of every site, kept in the settings store's "Logins" section, one numbered group of
// keys a site ("Scheme1", "Host1", "Port1", "User1", "Password1", "AllowHttp1", "AllowFtp1")
// and their number in "Count". The password is stored only under data protection, through the
// same key as the dial-up password, never in the clear. Both programs read it; the desktop
// program's Logins dialog writes it. Any thread may read.
class LoginStore
{
public:
    static constexpr int kMaxLogins = 200;

    explicit LoginStore(SettingsStore &settings);

    std::vector<StoredLogin> Load() const;
    // The login for exactly this site, if one is kept.
    std::optional<StoredLogin> Find(
        std::string_view scheme, std::string_view host, std::int32_t port) const;
    // Writes the whole list in place of the kept one, under the section's lock; false when the
    // lock can't be had, a write is refused or a password can't be sealed.
    bool Save(const std::vector<StoredLogin> &logins);

private:
    std::optional<StoredLogin> LoadOne(int number) const;

    SettingsStore &m_settings;
};
