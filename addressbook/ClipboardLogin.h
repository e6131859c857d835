#pragma once

#include <optional>
#include <string>
#include <string_view>

class SettingsStore;

// A login in the user part of an address that comes to the Clipboard, which keeps the address
// without it: the login goes to the Logins kept for the address's own site (LoginStore), in
// place of one kept there before, whose ticks stay. Returns the report line that says so,
// naming the user and the site, never the password; none when the address has no login, or
// one that can't be used (a line break in it), or it could not be kept.
std::optional<std::string> KeepClipboardLogin(SettingsStore &settings, std::string_view address);
