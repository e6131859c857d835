#pragma once

#include "schedule/NightWindow.h"

#include <cstdint>
#include <optional>
#include <string>

class LocalZone;

// --until: the time of day at which the terminal program stops its download, read as --at reads
// its time, and the moment that is.
namespace UntilOption {

inline constexpr const char *kBadTime = "--until needs a time of day such as 07:00";

// The hour and minute of "HH:MM" (already checked for its form) with kAmPmAm, kAmPmPm or
// kAmPmNone as the form reads them; none when no clock shows it (25:00, 13:00 PM).
std::optional<ClockTime> Read(const std::string &hour, const std::string &minute, int amPm);

// The stop's moment for a run started at `now`: the first `until` after the first download's
// start, which is `now`, or the first moment of `at` from the current minute on (today, else
// tomorrow), as a start time is reached.
std::int64_t StopMoment(
    const LocalZone &zone, std::int64_t now, std::optional<ClockTime> at, ClockTime until);

} // namespace UntilOption
