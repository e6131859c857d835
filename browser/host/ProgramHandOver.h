#pragma once

#include "browser/host/BrowserLink.h"

#include <chrono>
#include <string>

// How long the program may take to add the link once it has it.
inline constexpr std::chrono::seconds kLinkAnswerTimeout {60};
// How long a program the host started may take to come onto the bus.
inline constexpr std::chrono::seconds kProgramStartTimeout {30};

// Hands `link` to the running program over the user's session bus (ActivateAction with
// kDownloadLinkAction). Where none runs, starts `program` minimised in a session of its own,
// so that the browser's end is not its end, waits for it to come onto the bus and hands the
// link to it. Returns once the link is an entry of the program's download list: empty then,
// the reason otherwise (the program's own when it refused the link).
std::string HandToProgram(const BrowserLink &link, const std::string &program);

// The program this host starts: `dawnfetch` beside the host's own file where there is one
// there (a build tree), else the one installed with it, found from where the host stands.
std::string ProgramBesideHost();
