#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

struct BusContainer;

// One argument of a method call or its reply, of the basic D-Bus kinds: "b", "i", "u", "x",
// "t", "d", "s", "o" and "h" (a descriptor, duplicated as it is sent), or a container (an array,
// a structure, a dictionary entry or a variant) of them. A reply's value of a kind not read
// stands as std::monostate.
using BusValue = std::variant<std::monostate, bool, std::int32_t, std::uint32_t, std::int64_t,
    std::uint64_t, double, std::string, BusObjectPath, BusFd, std::shared_ptr<const BusContainer>>;

// A container value: `type` is 'a' (an array of `contents`), 'r' (a structure of `contents`),
// 'e' (a dictionary entry of `contents`) or 'v' (a variant holding one value of `contents`);
// `contents` is a D-Bus signature, "sv" for a structure of a text and a variant, say.
struct BusContainer
{
    char type = 'a';
    std::string contents;
    std::vector<BusValue> items;
};

// Gathers values into a vector, which an initializer list can't do with a descriptor among them.
template<typename... Items> std::vector<BusValue> BusValues(Items &&...items)
{
    std::vector<BusValue> values;
    values.reserve(sizeof...(Items));
    (values.emplace_back(std::forward<Items>(items)), ...);
    return values;
}

BusValue BusArray(std::string contents, std::vector<BusValue> items);
BusValue BusStruct(std::string contents, std::vector<BusValue> items);
BusValue BusEntry(std::string contents, std::vector<BusValue> items);
BusValue BusVariant(std::string contents, BusValue value);

// The container a value is, when it is one of `type`; nullptr otherwise.
const BusContainer *AsContainer(const BusValue &value, char type);
// What a variant holds (through variants in variants), or the value itself when it is none.
const BusValue &Unwrapped(const BusValue &value);
// A copy of a value; a descriptor is duplicated.
BusValue CopyOf(const BusValue &value);

struct BusMethod
{
    std::string service;
    std::string path;
    std::string interface;
    std::string member;
};

// A signal that came on a connection: its member name and its values.
struct BusSignal
{
    std::string member;
    std::vector<BusValue> values;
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
    // bus (DBUS_SESSION_BUS_ADDRESS, else XDG_RUNTIME_DIR/bus); nullptr when there is none or
    // libsystemd is missing. Where no socket stands at the bus's address, libsystemd is not even
    // loaded.
    static std::unique_ptr<BusConnection> Open(Bus bus);
    // The bus at a D-Bus address such as "unix:path=/run/dbus/system_bus_socket".
    static std::unique_ptr<BusConnection> OpenAddress(const std::string &address);

    // Calls `method` with `arguments` and waits up to `timeout` for its reply: the reply's
    // values, or nothing when the call could not be made, timed out or was answered with an
    // error (whose name is then LastError()).
    std::optional<std::vector<BusValue>> Call(const BusMethod &method,
        const std::vector<BusValue> &arguments, std::chrono::milliseconds timeout);

    // The property `name` of `interface` on the object at `service` and `path`, through
    // org.freedesktop.DBus.Properties.Get; nothing when it could not be had.
    std::optional<BusValue> GetProperty(const std::string &service, const std::string &path,
        const std::string &interface, const std::string &name, std::chrono::milliseconds timeout);

    // Lets the signals that `rule` (a D-Bus match rule) names come to this connection; false when
    // the bus refuses.
    bool AddMatch(const std::string &rule);
    // The next of those signals, waiting up to `timeout` for one; signals that came during a Call
    // are kept for this. None when none came.
    std::optional<BusSignal> NextSignal(std::chrono::milliseconds timeout);

    const std::string &LastError() const { return m_lastError; }
    // The text that came with that error.
    const std::string &LastErrorMessage() const { return m_lastErrorMessage; }

private:
    explicit BusConnection(void *bus);

    static int OnSignal(void *message, void *self);

    void *m_bus; // sd_bus
    std::string m_lastError;
    std::string m_lastErrorMessage;
    std::deque<BusSignal> m_signals;
};
