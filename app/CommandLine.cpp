#include "app/CommandLine.h"

#include "addressbook/IncomingAddresses.h"

#include <ostream>

CommandLine ReadCommandLine(const std::vector<std::string> &arguments, std::ostream &errors)
{
    CommandLine line;
    for (const std::string &argument : arguments) {
        if (argument == "--minimized")
            line.minimized = true;
        else if (argument.starts_with("--"))
            errors << "dawnfetch: unknown option " << argument << '\n';
        else if (IsDownloadAddress(argument))
            line.addresses.push_back(argument);
        else
            errors << "dawnfetch: not an http://, https:// or ftp:// address, not added: "
                   << argument << '\n';
    }
    return line;
}
