#include "transfer/auth/SiteLogins.h"

#include "text/NetworkText.h"
#include "transfer/auth/Netrc.h"

#include <algorithm>
#include <cstdlib>

std::optional<Credentials> SiteLogins::operator()(const SiteOrigin &site) const
{
    for (const auto &[typedFor, login] : typed) {
        if (typedFor == site)
            return login;
    }
    if (given && std::find(givenFor.begin(), givenFor.end(), site) != givenFor.end())
        return given;
    if (site.scheme == "http")
        return ReadNetrcLogin(netrcPath, site, kHttpPort);
    if (site.scheme == "https")
        return ReadNetrcLogin(netrcPath, site, kHttpsPort);
    return std::nullopt;
}

std::string SiteLogins::UsersNetrc()
{
    return NetrcPath(std::getenv("NETRC"), std::getenv("HOME"));
}
