#include "SchedulingTexts.h"

namespace SchedulingTexts {

std::string RetryLine(const std::string &fileName, const std::string &host, int delaySeconds,
    std::uint32_t attemptsMade)
{
    return fileName + " from " + host + " failed. Waiting " + std::to_string(delaySeconds)
        + " seconds for #" + std::to_string(attemptsMade) + " retry";
}

std::string PoorConnectionLine(int delaySeconds)
{
    return "Poor internet connection detected.  Will disconnect now and redial after "
        + std::to_string(delaySeconds) + " seconds";
}

std::string FinalFailureLine(const std::string &fileName, const std::string &host)
{
    return "Failed to download " + fileName + " from " + host;
}

std::string SuccessLine(const std::string &fileName, const std::string &host)
{
    return "Successful download of " + fileName + " from " + host
        + ". You will find it on your Desktop";
}

std::string CancelLine(const std::string &fileName, const std::string &host)
{
    return "Download canceled for " + fileName + " from " + host;
}

std::string WorkerNotStartedLine(const std::string &fileName, const std::string &host)
{
    return fileName + " from " + host + ": Could not start the download thread";
}

} // namespace SchedulingTexts
