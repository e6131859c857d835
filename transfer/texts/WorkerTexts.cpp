#include "transfer/texts/WorkerTexts.h"

namespace WorkerTexts {

std::string DownloadError(std::string_view reason)
{
    std::string text(kDownloadErrorPrefix);
    text += reason;
    return text;
}

std::string NetworkWaitLine(const std::string &fileName, const std::string &host)
{
    return fileName + " from " + host
        + ": the network is not connected. Waiting for it, at most 30 minutes";
}

} // namespace WorkerTexts
