/*
 * Gives the local offset from UTC in force at that moment, zero if conversion fails.
 */
#include "schedule/SystemZone.h"

#include <ctime>

std::int64_t SystemZone::OffsetSeconds(std::int64_t utcSeconds) const
{
    const auto moment = static_cast<std::time_t>(utcSeconds);
    std::tm local {};
    if (localtime_r(&moment, &local) == nullptr)
        return 0;
    return local.tm_gmtoff;
}
