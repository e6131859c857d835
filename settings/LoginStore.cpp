#include "settings/LoginStore.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>

namespace {

using namespace SettingsKeys;

constexpr std::int32_t kHttpPort = 80;
constexpr std::int32_t kHttpsPort = 443;
constexpr std::int32_t kFtpPort = 21;

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::string Key(const char *name, int number)
{
    return std::string(name) + std::to_string(number);
}

std::optional<std::int32_t> DefaultPort(std::string_view scheme)
{
    if (scheme == "http")
        return kHttpPort;
    if (scheme == "https")
        return kHttpsPort;
    if (scheme == "ftp")
        return kFtpPort;
    return std::nullopt;
}

// A whole number from 1 to 65535, digits only.
std::optional<std::int32_t> PortOf(std::string_view text)
{
    std::int32_t port = 0;
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool HasBlankOrControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

} // namespace

StoredLogin::~StoredLogin()
{
    if (!password.empty())
        ::explicit_bzero(password.data(), password.size());
}

std::string StoredLogin::SiteText() const
{
    const bool ipv6 = host.find(':') != std::string::npos;
    return scheme + "://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool StoredLogin::IsFor(
    std::string_view siteScheme, std::string_view siteHost, std::int32_t sitePort) const
{
    return port == sitePort && scheme == Lower(siteScheme) && host == Lower(siteHost);
}

std::optional<SiteText> ParseSiteText(std::string_view text)
{
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos)
        return std::nullopt;
    SiteText site;
    site.scheme = Lower(text.substr(0, colon));
    const std::optional<std::int32_t> defaultPort = DefaultPort(site.scheme);
    if (!defaultPort)
        return std::nullopt;
    std::string_view authority = text.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.empty() || HasBlankOrControl(authority)
        || authority.find('@') != std::string_view::npos)
        return std::nullopt;
    std::string_view host = authority;
    std::string_view port;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return std::nullopt;
        if (!after.empty())
            port = after.substr(1);
        if (after == ":")
            return std::nullopt;
    } else if (const std::size_t portColon = authority.rfind(':');
               portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        port = authority.substr(portColon + 1);
        if (port.empty() || host.find(':') != std::string_view::npos)
            return std::nullopt;
    }
    if (host.empty())
        return std::nullopt;
    site.host = Lower(host);
    if (port.empty()) {
        site.port = *defaultPort;
    } else if (const std::optional<std::int32_t> number = PortOf(port); number) {
        site.port = *number;
    } else {
        return std::nullopt;
    }
    return site;
}

LoginStore::LoginStore(SettingsStore &settings)
    : m_settings(settings)
{ }

std::optional<StoredLogin> LoginStore::LoadOne(int number) const
{
    StoredLogin login;
    login.scheme = Lower(m_settings.ReadString(kSectionLogins, Key(kLoginScheme, number)));
    login.host = Lower(m_settings.ReadString(kSectionLogins, Key(kLoginHost, number)));
    const std::optional<std::int32_t> port =
        PortOf(m_settings.ReadString(kSectionLogins, Key(kLoginPort, number)));
    if (!DefaultPort(login.scheme) || login.host.empty() || !port)
        return std::nullopt;
    login.port = *port;
    login.user = m_settings.ReadString(kSectionLogins, Key(kLoginUser, number));
    login.password = m_settings.ReadProtectedString(kSectionLogins, Key(kLoginPassword, number));
    login.allowOverHttp =
        IsSwitchOn(m_settings.ReadString(kSectionLogins, Key(kLoginAllowHttp, number)));
    login.allowUnencrypted =
        IsSwitchOn(m_settings.ReadString(kSectionLogins, Key(kLoginAllowFtp, number)));
    return login;
}

std::vector<StoredLogin> LoginStore::Load() const
{
    std::vector<StoredLogin> logins;
    const std::optional<std::int32_t> count =
        PortOf(m_settings.ReadString(kSectionLogins, kLoginCount));
    for (int number = 1; count && number <= std::min<int>(*count, kMaxLogins); ++number) {
        if (std::optional<StoredLogin> login = LoadOne(number); login)
            logins.push_back(std::move(*login));
    }
    return logins;
}

std::optional<StoredLogin> LoginStore::Find(
    std::string_view scheme, std::string_view host, std::int32_t port) const
{
    for (StoredLogin &login : Load()) {
        if (login.IsFor(scheme, host, port))
            return std::move(login);
    }
    return std::nullopt;
}

bool LoginStore::Save(const std::vector<StoredLogin> &logins)
{
    const std::unique_ptr<SettingsStoreLock> lock = m_settings.LockSection(kSectionLogins);
    if (!lock || logins.size() > static_cast<std::size_t>(kMaxLogins))
        return false;
    const std::optional<std::int32_t> kept =
        PortOf(m_settings.ReadString(kSectionLogins, kLoginCount));
    const int keptCount = kept ? std::min<int>(*kept, kMaxLogins) : 0;
    bool written = true;
    int number = 0;
    for (const StoredLogin &login : logins) {
        ++number;
        // The password first: where it can't be sealed (no key to be had) nothing more is
        // written, and the count still names the list kept before.
        if (!m_settings.WriteProtectedString(
                kSectionLogins, Key(kLoginPassword, number), login.password))
            return false;
        written = m_settings.WriteString(kSectionLogins, Key(kLoginScheme, number), login.scheme)
            && written;
        written =
            m_settings.WriteString(kSectionLogins, Key(kLoginHost, number), login.host) && written;
        written = m_settings.WriteString(
                      kSectionLogins, Key(kLoginPort, number), std::to_string(login.port))
            && written;
        written =
            m_settings.WriteString(kSectionLogins, Key(kLoginUser, number), login.user) && written;
        written = m_settings.WriteString(kSectionLogins, Key(kLoginAllowHttp, number),
                      std::string(login.allowOverHttp ? kSwitchOn : kSwitchOff))
            && written;
        written = m_settings.WriteString(kSectionLogins, Key(kLoginAllowFtp, number),
                      std::string(login.allowUnencrypted ? kSwitchOn : kSwitchOff))
            && written;
    }
    written = m_settings.WriteString(kSectionLogins, kLoginCount, std::to_string(logins.size()))
        && written;
    // The groups past the new end are emptied, so that nothing of a removed login stays.
    for (int gone = number + 1; gone <= keptCount; ++gone) {
        for (const char *name :
            {kLoginScheme, kLoginHost, kLoginPort, kLoginUser, kLoginAllowHttp, kLoginAllowFtp})
            written = m_settings.WriteString(kSectionLogins, Key(name, gone), {}) && written;
        written = m_settings.WriteProtectedString(kSectionLogins, Key(kLoginPassword, gone), {})
            && written;
    }
    return written;
}
