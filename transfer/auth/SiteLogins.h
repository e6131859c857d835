#pragma once

#include "transfer/auth/Credentials.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class SettingsStore;

// Where a download's login comes from: one typed into an address (its user part), for that
// address's site; else one the user gave for this run (the terminal program's --user), for
// exactly the sites of the run's own addresses; else the Logins kept for exactly that site;
// else the .netrc's entry for the host, for http and https on their default ports. An ftp site
// takes its kept login only where the user ticked "allow over an unencrypted connection" for it
// (without the tick it logs in anonymously), and never one from the .netrc. Whichever login is
// found, HTTP Basic may send it over plain http only where the kept login of the site has
// "allow over http" ticked. Called on the worker's thread: the kept logins are read afresh.
struct SiteLogins
{
    std::optional<Credentials> given;
    std::vector<SiteOrigin> givenFor;
    std::string netrcPath; // empty: none
    std::vector<std::pair<SiteOrigin, Credentials>> typed;
    SettingsStore *settings = nullptr; // the Logins kept there; none: no kept logins

    std::optional<Credentials> operator()(const SiteOrigin &site) const;

    // The .netrc of the user's environment: $NETRC, else ~/.netrc.
    static std::string UsersNetrc();
};
