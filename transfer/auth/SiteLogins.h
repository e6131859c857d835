#pragma once

#include "transfer/auth/Credentials.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where a download's login comes from: one typed into an address (its user part), for that
// address's site; else one the user gave for this run (the terminal program's --user), for
// exactly the sites of the run's own addresses; else the .netrc's entry for the host, for http
// and https on their default ports. FTP takes a login from the .netrc only where
// the user allowed it over an unencrypted connection, which nothing here does.
struct SiteLogins
{
    std::optional<Credentials> given;
    std::vector<SiteOrigin> givenFor;
    std::string netrcPath; // empty: none
    std::vector<std::pair<SiteOrigin, Credentials>> typed;

    std::optional<Credentials> operator()(const SiteOrigin &site) const;

    // The .netrc of the user's environment: $NETRC, else ~/.netrc.
    static std::string UsersNetrc();
};
