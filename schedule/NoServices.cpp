#include "schedule/NoServices.h"

namespace {

class NoLock final : public SleepInhibitor
{
public:
    bool Hold(const std::string &) override { return true; }
    void Release() override { }
};

class NoAlarm final : public WakeUpAlarm
{
public:
    Way Arm(const LocalClock::TimeOfDay &) override { return Way::None; }
    void Disarm() override { }
    bool ArmsNothing() const override { return true; }
};

class NoWatch final : public SleepWatch
{
public:
    bool HoldDelay() override { return false; }
    void ReleaseDelay() override { }
    std::vector<bool> TakeSignals() override { return {}; }
};

class NoAction final : public JobDoneAction
{
public:
    void Begin(WhenDone) override { }
};

class NoFollowers final : public JobSequence
{
public:
    bool KeepOwnLinkUp() const override { return false; }
    bool MoreJobsFollow() const override { return false; }
    bool CarryWhenDoneToLast() const override { return true; }
    std::optional<DownloadFolder> FolderForStartingJob() override { return std::nullopt; }
    void RetryStarting() override { }
    void JobEnded(JobOutcome) override { }
    bool SaveQuestionNow() override { return true; }
};

} // namespace

SleepInhibitor &NoSleepLock()
{
    static NoLock lock;
    return lock;
}

WakeUpAlarm &NoWakeUp()
{
    static NoAlarm alarm;
    return alarm;
}

SleepWatch &NoSleepWatch()
{
    static NoWatch watch;
    return watch;
}

JobDoneAction &NoPutAway()
{
    static NoAction action;
    return action;
}

JobSequence &NoJobSequence()
{
    static NoFollowers sequence;
    return sequence;
}
