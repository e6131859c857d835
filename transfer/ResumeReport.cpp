#include "transfer/ResumeReport.h"

#include "text/ByteCount.h"

#include <algorithm>
#include <limits>

namespace {

// The count type of the byte-count formatter, so the line counts as far as the formatter does.
template<typename Count> Count CountTypeOf(std::string (*)(Count));
using FormatterCount = decltype(CountTypeOf(&FormatByteCount));

} // namespace

std::string ResumeReportLine(
    const std::string &fileName, const std::string &host, std::uint64_t offset)
{
    constexpr auto kLargest =
        static_cast<std::uint64_t>(std::numeric_limits<FormatterCount>::max());
    const auto shown = static_cast<FormatterCount>(std::min(offset, kLargest));
    return "Resuming " + fileName + " from " + host + " at " + FormatByteCount(shown) + " bytes";
}
