#pragma once

#include "schedule/JobFormValues.h"

#include <string>
#include <vector>

// The terminal program's command line.

// What --help prints.
extern const char *const kTerminalUsage;

struct TerminalOptions
{
    // The first address's job as the form would hold it: its start, retries, --then, checksum
    // and --find-checksum.
    JobFormValues form;
    // The addresses given and those of --input, in order.
    std::vector<std::string> addresses;
    // The checksum of the address at the same place, as typed; empty for none.
    std::vector<std::string> checksums;
    bool saveFailed = false;
    bool help = false;
    bool version = false;
    // What is wrong with the command line; empty when nothing is.
    std::string error;
    // The error is one of the command line's own, which --help explains.
    bool usageError = true;
};

// Reads the arguments after the program's name. --help and --version end the reading; an error
// leaves the rest unread.
TerminalOptions ReadTerminalOptions(int argc, char *argv[]);
