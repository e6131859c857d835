#pragma once

#include "schedule/JobFormValues.h"
#include "schedule/NightWindow.h"

#include "transfer/auth/Credentials.h"
#include <cstdint>
#include <optional>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The terminal program's command line.

// What --help prints.
extern const char *const kTerminalUsage;

struct TerminalOptions
{
    // The first address's job as the form would hold it: its start, retries, --then, checksum
    // and --find-checksum.
    JobFormValues form;
    // The addresses given and those of --input, in order, each without its user part.
    std::vector<std::string> addresses;
    // The checksum of the address at the same place, as typed; empty for none.
    std::vector<std::string> checksums;
    bool saveFailed = false;
    // --limit-rate: bytes a second for the whole run (0: no limit), in place of the settings'
    // two rates.
    std::optional<std::uint64_t> limitRate;
    // --until: the time of day the running download stops at.
    std::optional<ClockTime> until;
    // --output-folder: the folder this run's downloads go to, as given.
    std::optional<std::string> outputFolder;
    // --allow-metered: downloads run over a metered connection.
    bool allowMetered = false;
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
