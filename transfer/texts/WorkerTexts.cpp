#include "transfer/texts/WorkerTexts.h"

namespace WorkerTexts {

std::string DownloadError(std::string_view reason)
{
    std::string text = "Download error: ";
    text += reason;
    return text;
}

} // namespace WorkerTexts
