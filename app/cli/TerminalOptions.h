#pragma once

#include "schedule/JobFormValues.h"
#include "transfer/auth/Credentials.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The terminal program's command line.

// What --help prints.
extern const char *const kTerminalUsage;

struct TerminalOptions
{
    // The first address's job as the form would hold it: its start, retries and --then.
    JobFormValues form;
    // The addresses given and those of --input, in order, each without its user part.
    std::vector<std::string> addresses;
    bool saveFailed = false;
    std::optional<Credentials> login; // --user, with its password
    std::vector<std::pair<SiteOrigin, Credentials>> typedLogins; // from the addresses' user parts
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
