#include "tests/support/servers/UnpackedPrograms.h"

#include <system_error>
#include <unistd.h>

std::filesystem::path InstalledOrUnpacked(const std::string &path)
{
    for (const std::filesystem::path &candidate :
        {std::filesystem::path(path), std::filesystem::path(kUnpackedServersRoot + path)}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}
