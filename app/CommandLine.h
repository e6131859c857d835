#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// What the desktop program's command line asks, once the toolkit has taken its own options.
// An argument that begins with "--" is an option; every other one should be an http://,
// https:// or ftp:// address for the address book.
struct CommandLine
{
    std::vector<std::string> addresses; // in the order given
    bool minimized = false; // --minimized: the main window starts minimised
};

// Reads `arguments` (the program's name not among them). Each argument that is neither an
// option of the program nor a download address is named on `errors`, with the program's name
// in front, and left out.
CommandLine ReadCommandLine(const std::vector<std::string> &arguments, std::ostream &errors);
