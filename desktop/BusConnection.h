#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A file descriptor that a bus message carried, owned: closed when it goes.
class BusFd
{
public:
    explicit BusFd(int fd = -1)
        : m_fd(fd)
    { }
    ~BusFd();
    BusFd(BusFd &&other) noexcept
        : m_fd(other.Release())
    { }
    BusFd &operator=(BusFd &&other) noexcept;
    BusFd(const BusFd &) = delete;
    BusFd &operator=(const BusFd &) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release();

private:
    int m_fd;
};

struct BusObjectPath
{
    std::string path;
};

// One argument of a method call or its reply, of the basic D-Bus kinds: "b", "i", "u", "x",
// "t", "d", "s", "o" and "h" (a descriptor, duplicated as it is sent). A reply's value of another
// kind (an array, a structure, a variant) stands as std::monostate.
using BusValue = std::variant<std::monostate, bool, std::int32_t, std::uint32_t, std::int64_t,
    std::uint64_t, double, std::string, BusObjectPath, BusFd>;

struct BusMethod
{
    std::string service;
    std::string path;
    std::string interface;
    std::string member;
};

// One connection to a message bus through libsystemd's sd-bus, loaded at the first connection
// rather than with the program, with no event loop: each call blocks until its reply or its
// time-out. Made, used and dropped on one thread.
class BusConnection
{
public:
    enum class Bus { System, Session };

    ~BusConnection();
    BusConnection(const BusConnection &) = delete;
    BusConnection &operator=(const BusConnection &) = delete;

    // The system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket) or the user's session
    // bus (DBUS_SESSION_BUS_ADDRESS); nullptr when there is none or libsystemd is missing. Where
    // no socket stands at the system bus's address, libsystemd is not even loaded.
    static std::unique_ptr<BusConnection> Open(Bus bus);
    // The bus at a D-Bus address such as "unix:path=/run/dbus/system_bus_socket".
    static std::unique_ptr<BusConnection> OpenAddress(const std::string &address);

    // Calls `method` with `arguments` and waits up to `timeout` for its reply: the reply's
    // values, or nothing when the call could not be made, timed out or was answered with an
    // error (whose name is then LastError()).
    std::optional<std::vector<BusValue>> Call(const BusMethod &method,
        const std::vector<BusValue> &arguments, std::chrono::milliseconds timeout);

    const std::string &LastError() const { return m_lastError; }

private:
    explicit BusConnection(void *bus);

    void *m_bus; // sd_bus
    std::string m_lastError;
};
