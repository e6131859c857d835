#include "desktop/SleepInhibitors.h"

SleepInhibitors::SleepInhibitors(std::vector<SleepInhibitor *> locks)
    : m_locks(std::move(locks))
{ }

SleepInhibitors::~SleepInhibitors() = default;

bool SleepInhibitors::Hold(const std::string &why)
{
    bool held = false;
    for (SleepInhibitor *lock : m_locks)
        held = lock->Hold(why) || held;
    return held;
}

void SleepInhibitors::Release()
{
    for (SleepInhibitor *lock : m_locks)
        lock->Release();
}
