/*
 * Puts together the sentences about a list's start, stop and end action from optional parts,
 * leaving out what isn't set.
 */
#include "schedule/NightTexts.h"

#include "schedule/JobStatusText.h"
#include "schedule/StartTime.h"

namespace NightTexts {

namespace {

std::string TimeText(ClockTime time)
{
    return StartTime::Text(time.hour, time.minute);
}

// Anything but PowerOff is named "Suspend", so callers must turn away WhenDone::Nothing first, as
// both callers below do.
const char *ActionName(WhenDone whenDone)
{
    return whenDone == WhenDone::PowerOff ? "Power off" : "Suspend";
}

} // namespace

std::string StoppedLine(ClockTime stoppedAt, std::int64_t received,
    std::optional<std::int64_t> size, const std::string &fileName,
    std::optional<ClockTime> goesOnAt)
{
    std::string line = "Stopped at " + TimeText(stoppedAt) + ": "
        + JobStatusText::Size(static_cast<double>(received));
    // A size of 0 is treated like an unknown one, so the line never reads "of" nothing.
    if (size && *size > 0)
        line += " of " + JobStatusText::Size(static_cast<double>(*size));
    line += " of " + fileName;
    if (goesOnAt)
        line += ". The list goes on at " + TimeText(*goesOnAt);
    return line;
}

std::string ArmedText(
    std::optional<ClockTime> start, std::optional<ClockTime> stop, WhenDone whenDone)
{
    std::string text;
    if (start || stop) {
        // With both times set this gives "The list starts at 1:00 AM and stops at 7:00 AM"; with
        // one, only its own half.
        text = "The list";
        if (start)
            text += " starts at " + TimeText(*start);
        if (start && stop)
            text += " and";
        if (stop)
            text += " stops at " + TimeText(*stop);
    }
    if (whenDone == WhenDone::Nothing)
        return text;
    // Without a time nothing has named the list yet, so it is named here; after a time "it" is
    // enough.
    if (text.empty())
        return std::string(ActionName(whenDone)) + " when the list is done";
    return text + "; " + ActionName(whenDone) + " when it is done";
}

std::string JobArmedText(WhenDone whenDone)
{
    if (whenDone == WhenDone::Nothing)
        return {};
    return std::string(ActionName(whenDone)) + " when the download is done";
}

} // namespace NightTexts
