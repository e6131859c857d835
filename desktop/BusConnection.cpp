#include "desktop/BusConnection.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sd-bus calls used, from libsystemd, loaded once at the first connection and kept for the
// life of the process. A program that never talks to a bus never loads it.
struct SdBusLibrary
{
    decltype(&sd_bus_open_system) openSystem = nullptr;
    decltype(&sd_bus_open_user) openUser = nullptr;
    decltype(&sd_bus_new) create = nullptr;
    decltype(&sd_bus_set_address) setAddress = nullptr;
    decltype(&sd_bus_set_bus_client) setBusClient = nullptr;
    decltype(&sd_bus_start) start = nullptr;
    decltype(&sd_bus_flush_close_unref) close = nullptr;
    decltype(&sd_bus_unref) unref = nullptr;
    decltype(&sd_bus_message_new_method_call) newCall = nullptr;
    decltype(&sd_bus_message_append_basic) append = nullptr;
    decltype(&sd_bus_call) call = nullptr;
    decltype(&sd_bus_message_unref) unrefMessage = nullptr;
    decltype(&sd_bus_message_peek_type) peek = nullptr;
    decltype(&sd_bus_message_read_basic) read = nullptr;
    decltype(&sd_bus_message_skip) skip = nullptr;
    decltype(&sd_bus_error_free) freeError = nullptr;

    bool Loaded() const
    {
        return openSystem && openUser && create && setAddress && setBusClient && start && close
            && unref && newCall && append && call && unrefMessage && peek && read && skip
            && freeError;
    }
};

template<typename Function> void Find(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
}

const SdBusLibrary *SdBus()
{
    static const SdBusLibrary loaded = [] {
        SdBusLibrary sdBus;
        void *library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return sdBus;
        Find(library, "sd_bus_open_system", sdBus.openSystem);
        Find(library, "sd_bus_open_user", sdBus.openUser);
        Find(library, "sd_bus_new", sdBus.create);
        Find(library, "sd_bus_set_address", sdBus.setAddress);
        Find(library, "sd_bus_set_bus_client", sdBus.setBusClient);
        Find(library, "sd_bus_start", sdBus.start);
        Find(library, "sd_bus_flush_close_unref", sdBus.close);
        Find(library, "sd_bus_unref", sdBus.unref);
        Find(library, "sd_bus_message_new_method_call", sdBus.newCall);
        Find(library, "sd_bus_message_append_basic", sdBus.append);
        Find(library, "sd_bus_call", sdBus.call);
        Find(library, "sd_bus_message_unref", sdBus.unrefMessage);
        Find(library, "sd_bus_message_peek_type", sdBus.peek);
        Find(library, "sd_bus_message_read_basic", sdBus.read);
        Find(library, "sd_bus_message_skip", sdBus.skip);
        Find(library, "sd_bus_error_free", sdBus.freeError);
        return sdBus;
    }();
    return loaded.Loaded() ? &loaded : nullptr;
}

// Whether the system bus can be there at all: a socket at its address. Where there is none (a
// container, another init), libsystemd need not be loaded to learn so.
bool SystemBusMayBeThere()
{
    const char *address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::string_view path = "/run/dbus/system_bus_socket";
    if (address && *address) {
        const std::string_view given(address);
        constexpr std::string_view kPath = "unix:path=";
        // Only a single plain socket path is looked at; any other address is tried.
        if (!given.starts_with(kPath) || given.find_first_of(",;") != std::string_view::npos)
            return true;
        path = given.substr(kPath.size());
    }
    struct stat info
    {
    };
    return ::stat(std::string(path).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

sd_bus *BusOf(void *bus)
{
    return static_cast<sd_bus *>(bus);
}

int Append(sd_bus_message *message, const BusValue &value)
{
    const SdBusLibrary &sd = *SdBus();
    return std::visit(
        [&sd, message](const auto &item) -> int {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, std::monostate>) {
                return -EINVAL;
            } else if constexpr (std::is_same_v<Item, bool>) {
                const int flag = item ? 1 : 0;
                return sd.append(message, SD_BUS_TYPE_BOOLEAN, &flag);
            } else if constexpr (std::is_same_v<Item, std::int32_t>) {
                return sd.append(message, SD_BUS_TYPE_INT32, &item);
            } else if constexpr (std::is_same_v<Item, std::uint32_t>) {
                return sd.append(message, SD_BUS_TYPE_UINT32, &item);
            } else if constexpr (std::is_same_v<Item, std::int64_t>) {
                return sd.append(message, SD_BUS_TYPE_INT64, &item);
            } else if constexpr (std::is_same_v<Item, std::uint64_t>) {
                return sd.append(message, SD_BUS_TYPE_UINT64, &item);
            } else if constexpr (std::is_same_v<Item, double>) {
                return sd.append(message, SD_BUS_TYPE_DOUBLE, &item);
            } else if constexpr (std::is_same_v<Item, std::string>) {
                return sd.append(message, SD_BUS_TYPE_STRING, item.c_str());
            } else if constexpr (std::is_same_v<Item, BusObjectPath>) {
                return sd.append(message, SD_BUS_TYPE_OBJECT_PATH, item.path.c_str());
            } else {
                const int fd = item.Get();
                return sd.append(message, SD_BUS_TYPE_UNIX_FD, &fd);
            }
        },
        value);
}

template<typename Number> BusValue ReadNumber(sd_bus_message *message, char type)
{
    Number number {};
    if (SdBus()->read(message, type, &number) < 0)
        return std::monostate();
    return number;
}

// The reply's values, one by one, until its end.
std::optional<std::vector<BusValue>> ReadValues(sd_bus_message *message)
{
    const SdBusLibrary &sd = *SdBus();
    std::vector<BusValue> values;
    for (;;) {
        char type = 0;
        const char *contents = nullptr;
        const int more = sd.peek(message, &type, &contents);
        if (more < 0)
            return std::nullopt;
        if (more == 0)
            return values;
        switch (type) {
        case SD_BUS_TYPE_BOOLEAN: {
            int flag = 0;
            if (sd.read(message, type, &flag) < 0)
                return std::nullopt;
            values.emplace_back(flag != 0);
            break;
        }
        case SD_BUS_TYPE_INT32:
            values.push_back(ReadNumber<std::int32_t>(message, type));
            break;
        case SD_BUS_TYPE_UINT32:
            values.push_back(ReadNumber<std::uint32_t>(message, type));
            break;
        case SD_BUS_TYPE_INT64:
            values.push_back(ReadNumber<std::int64_t>(message, type));
            break;
        case SD_BUS_TYPE_UINT64:
            values.push_back(ReadNumber<std::uint64_t>(message, type));
            break;
        case SD_BUS_TYPE_DOUBLE:
            values.push_back(ReadNumber<double>(message, type));
            break;
        case SD_BUS_TYPE_STRING:
        case SD_BUS_TYPE_OBJECT_PATH:
        case SD_BUS_TYPE_SIGNATURE: {
            const char *text = nullptr;
            if (sd.read(message, type, &text) < 0 || !text)
                return std::nullopt;
            if (type == SD_BUS_TYPE_OBJECT_PATH)
                values.emplace_back(BusObjectPath {text});
            else
                values.emplace_back(std::string(text));
            break;
        }
        case SD_BUS_TYPE_UNIX_FD: {
            int fd = -1;
            if (sd.read(message, type, &fd) < 0)
                return std::nullopt;
            // The message owns its descriptor; the value gets a copy of its own.
            values.emplace_back(BusFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3)));
            break;
        }
        default: {
            // A container: skipped whole.
            std::string signature(1, type);
            if (type == SD_BUS_TYPE_STRUCT)
                signature = std::string("(") + (contents ? contents : "") + ")";
            else if (type == SD_BUS_TYPE_ARRAY)
                signature += contents ? contents : "";
            if (sd.skip(message, signature.c_str()) < 0)
                return std::nullopt;
            values.emplace_back(std::monostate());
        }
        }
    }
}

} // namespace

BusFd::~BusFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

BusFd &BusFd::operator=(BusFd &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

int BusFd::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

BusConnection::BusConnection(void *bus)
    : m_bus(bus)
{ }

BusConnection::~BusConnection()
{
    SdBus()->close(BusOf(m_bus));
}

std::unique_ptr<BusConnection> BusConnection::Open(Bus bus)
{
    if (bus == Bus::System && !SystemBusMayBeThere())
        return nullptr;
    const SdBusLibrary *sd = SdBus();
    if (!sd)
        return nullptr;
    sd_bus *connection = nullptr;
    const int opened = bus == Bus::System ? sd->openSystem(&connection) : sd->openUser(&connection);
    if (opened < 0 || !connection)
        return nullptr;
    return std::unique_ptr<BusConnection>(new BusConnection(connection));
}

std::unique_ptr<BusConnection> BusConnection::OpenAddress(const std::string &address)
{
    const SdBusLibrary *sd = SdBus();
    if (!sd)
        return nullptr;
    sd_bus *connection = nullptr;
    if (sd->create(&connection) < 0)
        return nullptr;
    if (sd->setAddress(connection, address.c_str()) < 0 || sd->setBusClient(connection, 1) < 0
        || sd->start(connection) < 0) {
        sd->unref(connection);
        return nullptr;
    }
    return std::unique_ptr<BusConnection>(new BusConnection(connection));
}

std::optional<std::vector<BusValue>> BusConnection::Call(const BusMethod &method,
    const std::vector<BusValue> &arguments, std::chrono::milliseconds timeout)
{
    const SdBusLibrary &sd = *SdBus();
    m_lastError.clear();
    sd_bus_message *call = nullptr;
    if (sd.newCall(BusOf(m_bus), &call, method.service.c_str(), method.path.c_str(),
            method.interface.c_str(), method.member.c_str())
        < 0)
        return std::nullopt;
    for (const BusValue &argument : arguments) {
        if (Append(call, argument) < 0) {
            sd.unrefMessage(call);
            return std::nullopt;
        }
    }
    // SD_BUS_ERROR_NULL, without the compound literal that C++ lacks.
    sd_bus_error error {};
    sd_bus_message *reply = nullptr;
    const auto usec = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    const int called = sd.call(BusOf(m_bus), call, usec, &error, &reply);
    sd.unrefMessage(call);
    std::optional<std::vector<BusValue>> values;
    if (called >= 0 && reply)
        values = ReadValues(reply);
    else
        m_lastError = error.name ? error.name : "";
    sd.freeError(&error);
    if (reply)
        sd.unrefMessage(reply);
    return values;
}
