#include "desktop/DesktopWakeUp.h"

#include <chrono>

DesktopWakeUp::DesktopWakeUp(SystemdWakeTimer &systemd, WakeAlarmHelper &helper)
    : m_systemd(systemd)
    , m_helper(helper)
{ }

DesktopWakeUp::~DesktopWakeUp()
{
    Disarm();
}

std::optional<std::time_t> DesktopWakeUp::LocalMoment(const LocalClock::TimeOfDay &at)
{
    using namespace std::chrono;
    const year_month_day date {sys_days {days {at.day}}};
    std::tm local {};
    local.tm_year = static_cast<int>(date.year()) - 1900;
    local.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    local.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    local.tm_hour = at.hour;
    local.tm_min = at.minute;
    local.tm_isdst = -1; // whichever the date has
    const std::time_t moment = std::mktime(&local);
    if (moment == static_cast<std::time_t>(-1))
        return std::nullopt;
    return moment;
}

WakeUpAlarm::Way DesktopWakeUp::Arm(const LocalClock::TimeOfDay &at)
{
    Disarm();
    if (m_systemd.Arm(at))
        return Way::SystemdTimer;
    const std::optional<std::time_t> moment = LocalMoment(at);
    if (moment && m_helper.Arm(*moment))
        return Way::Helper;
    return Way::None;
}

void DesktopWakeUp::Disarm()
{
    m_systemd.Disarm();
    m_helper.Disarm();
}
