#pragma once

#include <string>

// The user's Desktop folder (the desktop environment's own, XDG_DESKTOP_DIR), where downloads
// go. Created where it is missing, since users expect to find their file there; where that
// fails, the home folder. Never empty.
std::string UserDesktopFolder();
