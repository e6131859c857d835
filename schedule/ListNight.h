#pragma once

#include "schedule/NightWindow.h"
#include "schedule/PowerService.h"

#include <optional>

// The night's settings of the download list, kept in its file: when the list starts ("Now", or
// a time of day every night), when it must stop (or never), and what the computer does once its
// last entry has ended. An entry with a start time of its own keeps it; the others wait for the
// list's start.
struct ListNight
{
    std::optional<ClockTime> start; // none: "Now"
    std::optional<ClockTime> stop; // none: it runs until nothing is left
    WhenDone whenDone = WhenDone::Nothing;

    bool IsSet() const { return start || stop || whenDone != WhenDone::Nothing; }

    friend bool operator==(const ListNight &, const ListNight &) = default;
};
