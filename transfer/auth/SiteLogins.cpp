#include "transfer/auth/SiteLogins.h"

#include "settings/LoginStore.h"
#include "text/NetworkText.h"
#include "transfer/auth/Netrc.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::optional<Credentials> FromFirstSource(
    const SiteLogins &logins, const SiteOrigin &site, const std::optional<StoredLogin> &kept)
{
    for (const auto &[typedFor, login] : logins.typed) {
        if (typedFor == site)
            return login;
    }
    if (logins.given
        && std::find(logins.givenFor.begin(), logins.givenFor.end(), site) != logins.givenFor.end())
        return logins.given;
    if (kept && (site.scheme != "ftp" || kept->allowUnencrypted))
        return Credentials {kept->user, kept->password};
    if (site.scheme == "http")
        return ReadNetrcLogin(logins.netrcPath, site, kHttpPort);
    if (site.scheme == "https")
        return ReadNetrcLogin(logins.netrcPath, site, kHttpsPort);
    return std::nullopt;
}

} // namespace

std::optional<Credentials> SiteLogins::operator()(const SiteOrigin &site) const
{
    std::optional<StoredLogin> kept;
    if (settings)
        kept = LoginStore(*settings).Find(site.scheme, site.host, site.port);
    std::optional<Credentials> login = FromFirstSource(*this, site, kept);
    if (login)
        login->basicOverHttp = kept && kept->allowOverHttp;
    return login;
}

std::string SiteLogins::UsersNetrc()
{
    return NetrcPath(std::getenv("NETRC"), std::getenv("HOME"));
}
