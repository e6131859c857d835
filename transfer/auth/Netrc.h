#pragma once

#include "transfer/auth/Credentials.h"

#include <optional>
#include <string>
#include <string_view>

// The user's ~/.netrc (or the file $NETRC names): "machine HOST login NAME password SECRET"
// entries, tokens separated by blanks and line ends, a token in double quotes (a backslash
// taking the next character as it is) where it holds blanks. "account" is passed over, "macdef"
// with its lines up to the next empty line. The "default" entry is never used: it would send the
// one login to every host.

// The login of the first entry whose machine is exactly `host` (ASCII letter case aside); none
// when no entry names it, or the entry's login or password holds a CR, LF or NUL. An entry with
// a login but no password has an empty password.
std::optional<Credentials> NetrcLogin(std::string_view text, std::string_view host);

// The file to read: $NETRC where it is set and not empty, else ~/.netrc of `home`; empty when
// neither is known.
std::string NetrcPath(const char *netrcVariable, const char *home);

// The login the file at `path` gives `origin`, which counts only on its scheme's default port
// (`defaultPort`): a .netrc names hosts, not ports. None when the file cannot be read.
std::optional<Credentials> ReadNetrcLogin(
    const std::string &path, const SiteOrigin &origin, std::int32_t defaultPort);
