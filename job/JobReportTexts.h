#pragma once

#include <string>

// The job's report lines that both the worker and the scheduler write; the scheduler's other
// lines are in schedule/SchedulingTexts.h, in the same namespace.
namespace SchedulingTexts {

// Report lines about a job name its file first and its host second.
// The line of an attempt that failed: "<file> from <host>: <message>".
std::string AttemptFailureLine(
    const std::string &fileName, const std::string &host, const std::string &message);
// A job that did not succeed left what arrived in this part file on the Desktop.
std::string PartFileKeptLine(const std::string &partName);
// A kept part file record (from the download list) names something other than the job's own
// part file in the folder it downloads into: it is dropped, and that file is not touched.
std::string PartRecordNotOwnLine(const std::string &partName);

} // namespace SchedulingTexts
