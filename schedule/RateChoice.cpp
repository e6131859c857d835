#include "schedule/RateChoice.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "text/LeadingNumber.h"

namespace {

// A limit beyond this many KB a second is no limit anyone can reach.
constexpr std::uint64_t kHighestKilobytes = std::uint64_t {1} << 30;

std::uint64_t ReadRate(const SettingsStore &settings, const char *key)
{
    NumberRule rule;
    rule.whole = true;
    rule.most = kHighestKilobytes;
    const LeadingNumber number =
        ReadLeadingNumber(settings.ReadString(SettingsKeys::kSectionSettings, key), rule);
    return number.found ? number.magnitude * 1024 : 0;
}

} // namespace

std::uint64_t ChosenRate(const NightRates &rates, bool insideNight, std::optional<bool> sessionIdle)
{
    if (!insideNight || sessionIdle == false)
        return rates.day;
    return rates.night;
}

NightRates ReadNightRates(const SettingsStore &settings)
{
    return {
        ReadRate(settings, SettingsKeys::kNightRate), ReadRate(settings, SettingsKeys::kDayRate)};
}
