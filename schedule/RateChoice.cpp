#include "schedule/RateChoice.h"

std::uint64_t ChosenRate(const NightRates &rates, bool insideNight, std::optional<bool> sessionIdle)
{
    if (!insideNight || sessionIdle == false)
        return rates.day;
    return rates.night;
}
