/*
 * Builds report messages by joining fixed wording with run-time details; no state is kept.
 */
#include "transfer/texts/WorkerTexts.h"

namespace WorkerTexts {

std::string CouldNotCreateFile(std::string_view folder, std::string_view folderName)
{
    std::string text(kCouldNotCreateFile);
    if (folderName.empty())
        return text;
    // "/data/in//" becomes "/data/in", while the size check leaves the root "/" whole.
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.remove_suffix(1);
    text += " in ";
    text += folder;
    return text;
}

std::string DownloadError(std::string_view reason)
{
    std::string text(kDownloadErrorPrefix);
    text += reason;
    return text;
}

std::string NetworkWaitLine(const std::string &fileName, const std::string &host)
{
    // The 30 minutes is literal text, not computed from any limit.
    return fileName + " from " + host
        + ": the network is not connected. Waiting for it, at most 30 minutes";
}

} // namespace WorkerTexts
