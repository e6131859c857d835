#pragma once

#include <string>

// The folder every download is written to: the user's desktop folder as the desktop environment
// names it (XDG_DESKTOP_DIR, else ~/Desktop), made when it does not exist yet, since that is
// where users look for the file. Where it can't be made, the home folder. Always ends in '/'.
std::string FindDesktopFolder();
