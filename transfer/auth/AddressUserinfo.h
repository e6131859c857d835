#pragma once

#include "transfer/auth/Credentials.h"

#include <optional>
#include <string>
#include <string_view>

// The user part of an address (`ftp://user:pass@host/…`, `https://user@host/…`), taken out as
// soon as the address comes in, so that what is shown, copied or kept is the address without it.
struct UserinfoSplit
{
    std::string address; // the address without the user part (as it came when it had none)
    std::optional<Credentials> credentials; // the user part, its percent escapes decoded
    bool refused = false; // the user part decodes to a CR, LF or NUL: nothing of it may be used
};

// Takes the user part out of `address` (scheme "://" userinfo "@" host …): the text of the
// authority up to its last "@", split at its first ":" into the user name and the password. A
// user part without ":" has an empty password. An address without "://" or "@" in its authority
// comes back as it is.
UserinfoSplit SplitUserinfo(std::string_view address);
