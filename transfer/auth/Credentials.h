#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A user name and its password for one site. The password is a secret: it is never written to
// a report line, a message, the list file or the settings in the clear, and its bytes are wiped
// when it goes.
struct Credentials
{
    std::string user;
    std::string password;
    // HTTP Basic may send them over plain http: the user ticked "allow over http" for the site.
    bool basicOverHttp = false;

    Credentials() = default;
    Credentials(std::string userName, std::string secret)
        : user(std::move(userName))
        , password(std::move(secret))
    { }
    Credentials(const Credentials &) = default;
    Credentials(Credentials &&) noexcept = default;
    Credentials &operator=(const Credentials &) = default;
    Credentials &operator=(Credentials &&) noexcept = default;
    ~Credentials();

    friend bool operator==(const Credentials &, const Credentials &) = default;
};

// Whether a user name or a password may be sent: it holds no CR, LF or NUL, which would end the
// FTP command or the HTTP field it goes into.
bool IsCredentialText(std::string_view text);

// Where credentials count: the exact scheme, host and port they were given for. The scheme and
// the host are kept in lower case (host names are compared without regard to letter case).
struct SiteOrigin
{
    std::string scheme;
    std::string host;
    std::int32_t port = 0;

    static SiteOrigin Of(std::string_view scheme, std::string_view host, std::int32_t port);
    friend bool operator==(const SiteOrigin &, const SiteOrigin &) = default;
};

// Wipes `text`'s bytes where the compiler cannot leave the wiping out, then empties it.
void WipeText(std::string &text);
