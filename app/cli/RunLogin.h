#pragma once

#include "transfer/auth/Credentials.h"

#include <optional>
#include <string>
#include <vector>

// The terminal program's --user NAME: the login for every address of the run, each on its own
// site, its password read from --password-file FILE or asked on the terminal without echo.

// The largest password file read.
inline constexpr std::size_t kPasswordFileLimit = 4096;

// The password in `path` (a regular file, through its links): its text without one line end at
// its end. False with the reason in `error` when it cannot be read, is larger than
// kPasswordFileLimit or holds a CR, LF or NUL before its end.
bool ReadPasswordFile(const std::string &path, std::string &password, std::string &error);

// Asks for `user`'s password on the terminal that standard input is, without echo, the prompt
// on standard error. False with the reason when standard input is no terminal.
bool AskPassword(const std::string &user, std::string &password, std::string &error);

// The sites of the run's addresses, which the login counts for; addresses the parser refuses
// give none.
std::vector<SiteOrigin> SitesOf(const std::vector<std::string> &addresses);
