#pragma once

#include "schedule/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

// The sleep lock of systemd-logind: Inhibit("sleep", "Dawnfetch", why, "block") on its Manager
// object. The lock lasts as long as the descriptor logind hands back stays open. Where no logind
// answers (no system bus, a container, another init) Hold is false at once, or after at most
// kCallTimeoutMs for a bus that does not answer. User-interface thread only.
class LogindSleepInhibitor final : public SleepInhibitor
{
public:
    static constexpr int kCallTimeoutMs = 2000;

    // `systemBus` is the bus logind is on: QDBusConnection::systemBus() for the program.
    explicit LogindSleepInhibitor(QDBusConnection systemBus);
    ~LogindSleepInhibitor() override;

    LogindSleepInhibitor(const LogindSleepInhibitor &) = delete;
    LogindSleepInhibitor &operator=(const LogindSleepInhibitor &) = delete;

    bool Hold(const std::string &why) override;
    void Release() override;

private:
    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_lock; // invalid while no lock is held
};
