#pragma once

#include "schedule/SleepInhibitor.h"

#include <vector>

// Several locks held as one: Hold takes each (logind's and the desktop's own), and counts as held
// when any of them is. User-interface thread only.
class SleepInhibitors final : public SleepInhibitor
{
public:
    // Every lock must outlive this one.
    explicit SleepInhibitors(std::vector<SleepInhibitor *> locks);
    ~SleepInhibitors() override;

    bool Hold(const std::string &why) override;
    void Release() override;

private:
    std::vector<SleepInhibitor *> m_locks;
};
