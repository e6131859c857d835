#include "job/JobReportTexts.h"

namespace SchedulingTexts {

std::string AttemptFailureLine(
    const std::string &fileName, const std::string &host, const std::string &message)
{
    return fileName + " from " + host + ": " + message;
}

std::string PartFileKeptLine(const std::string &partName)
{
    return "The part that arrived is kept as " + partName;
}

std::string PartRecordNotOwnLine(const std::string &partName)
{
    return "The kept part file " + partName
        + " is not this download's own part file; it was left alone and the download starts "
          "afresh";
}

} // namespace SchedulingTexts
