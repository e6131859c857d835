#pragma once

#include <cstdint>
#include <optional>

class SettingsStore;

// The two rate limits of the night's settings, in bytes a second; 0 is no limit.
struct NightRates
{
    std::uint64_t night = 0;
    std::uint64_t day = 0;
};

// The limit a running download takes: the night's inside the list's night, the day's outside
// it and whenever the user's session is not idle (logind's IdleHint false). A session whose
// idleness is not known counts as idle.
std::uint64_t ChosenRate(
    const NightRates &rates, bool insideNight, std::optional<bool> sessionIdle);

// The two rates of the settings store, in bytes a second. A value that is no whole number of KB
// a second is no limit.
NightRates ReadNightRates(const SettingsStore &settings);
