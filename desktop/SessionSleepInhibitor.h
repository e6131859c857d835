#pragma once

#include "desktop/BusConnection.h"
#include "schedule/SleepInhibitor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The desktop's own lock against suspend, which the desktop's power daemon honours where it
// suspends as the user and logind lets the user's own lock pass: the portal's
// org.freedesktop.portal.Inhibit where it answers (released by closing its request), else
// org.gnome.SessionManager.Inhibit (released with Uninhibit). Both are asked for suspend alone
// (flag 4), never idle: the screen may still blank. The session bus is connected at the first
// Hold. User-interface thread only.
class SessionSleepInhibitor final : public SleepInhibitor
{
public:
    static constexpr std::uint32_t kSuspendFlag = 4;
    static constexpr int kCallTimeoutMs = 2000;

    using OpenBus = std::function<std::unique_ptr<BusConnection>()>;

    explicit SessionSleepInhibitor(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::Session); });
    ~SessionSleepInhibitor() override;

    SessionSleepInhibitor(const SessionSleepInhibitor &) = delete;
    SessionSleepInhibitor &operator=(const SessionSleepInhibitor &) = delete;

    bool Hold(const std::string &why) override;
    void Release() override;

private:
    // One lock held: the portal's request, or the session manager's cookie.
    struct Lock
    {
        std::string request;
        std::optional<std::uint32_t> cookie;
    };

    std::optional<Lock> TakePortal(const std::string &why);
    std::optional<Lock> TakeSessionManager(const std::string &why);
    void Let(const Lock &lock);

    OpenBus m_openBus;
    std::unique_ptr<BusConnection> m_bus;
    bool m_opened = false;
    std::optional<Lock> m_lock;
};

// org.freedesktop.PowerManagement.Inhibit, the lock XFCE's and LXQt's power managers (and older
// KDE) honour, wherever that service answers on the session bus; released with UnInhibit.
// User-interface thread only.
class PowerManagementSleepInhibitor final : public SleepInhibitor
{
public:
    static constexpr int kCallTimeoutMs = 2000;

    using OpenBus = SessionSleepInhibitor::OpenBus;

    explicit PowerManagementSleepInhibitor(
        OpenBus openBus = [] { return BusConnection::Open(BusConnection::Bus::Session); });
    ~PowerManagementSleepInhibitor() override;

    PowerManagementSleepInhibitor(const PowerManagementSleepInhibitor &) = delete;
    PowerManagementSleepInhibitor &operator=(const PowerManagementSleepInhibitor &) = delete;

    bool Hold(const std::string &why) override;
    void Release() override;

private:
    void Let(std::uint32_t cookie);

    OpenBus m_openBus;
    std::unique_ptr<BusConnection> m_bus;
    bool m_opened = false;
    std::optional<std::uint32_t> m_cookie;
};
