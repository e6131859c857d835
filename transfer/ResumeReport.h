#pragma once

#include <cstdint>
#include <string>

// The report line of an attempt that goes on from where an earlier one stopped:
// "Resuming setup.zip from example.com at 943,718,400 bytes".
std::string ResumeReportLine(
    const std::string &fileName, const std::string &host, std::uint64_t offset);
