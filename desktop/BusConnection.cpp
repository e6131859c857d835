#include "desktop/BusConnection.h"

#include "system/SharedLibrary.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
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
    decltype(&sd_bus_message_open_container) openContainer = nullptr;
    decltype(&sd_bus_message_close_container) closeContainer = nullptr;
    decltype(&sd_bus_message_enter_container) enterContainer = nullptr;
    decltype(&sd_bus_message_exit_container) exitContainer = nullptr;
    decltype(&sd_bus_add_match) addMatch = nullptr;
    decltype(&sd_bus_process) process = nullptr;
    decltype(&sd_bus_wait) wait = nullptr;
    decltype(&sd_bus_message_get_member) member = nullptr;

    bool Loaded() const
    {
        return openSystem && openUser && create && setAddress && setBusClient && start && close
            && unref && newCall && append && call && unrefMessage && peek && read && skip
            && freeError && openContainer && closeContainer && enterContainer && exitContainer
            && addMatch && process && wait && member;
    }
};

const SdBusLibrary *SdBus()
{
    static const SdBusLibrary loaded = [] {
        SdBusLibrary sdBus;
        const SharedLibrary library("libsystemd.so.0");
        if (!library.Loaded())
            return sdBus;
        library.Find("sd_bus_open_system", sdBus.openSystem);
        library.Find("sd_bus_open_user", sdBus.openUser);
        library.Find("sd_bus_new", sdBus.create);
        library.Find("sd_bus_set_address", sdBus.setAddress);
        library.Find("sd_bus_set_bus_client", sdBus.setBusClient);
        library.Find("sd_bus_start", sdBus.start);
        library.Find("sd_bus_flush_close_unref", sdBus.close);
        library.Find("sd_bus_unref", sdBus.unref);
        library.Find("sd_bus_message_new_method_call", sdBus.newCall);
        library.Find("sd_bus_message_append_basic", sdBus.append);
        library.Find("sd_bus_call", sdBus.call);
        library.Find("sd_bus_message_unref", sdBus.unrefMessage);
        library.Find("sd_bus_message_peek_type", sdBus.peek);
        library.Find("sd_bus_message_read_basic", sdBus.read);
        library.Find("sd_bus_message_skip", sdBus.skip);
        library.Find("sd_bus_error_free", sdBus.freeError);
        library.Find("sd_bus_message_open_container", sdBus.openContainer);
        library.Find("sd_bus_message_close_container", sdBus.closeContainer);
        library.Find("sd_bus_message_enter_container", sdBus.enterContainer);
        library.Find("sd_bus_message_exit_container", sdBus.exitContainer);
        library.Find("sd_bus_add_match", sdBus.addMatch);
        library.Find("sd_bus_process", sdBus.process);
        library.Find("sd_bus_wait", sdBus.wait);
        library.Find("sd_bus_message_get_member", sdBus.member);
        return sdBus;
    }();
    return loaded.Loaded() ? &loaded : nullptr;
}

// Whether a bus can be there at all: a socket at the address in `variable`, else at `path`.
// Where there is none (a container, another init, no session), libsystemd need not be loaded to
// learn so.
bool BusMayBeThere(const char *variable, std::string path)
{
    const char *address = std::getenv(variable);
    if (address && *address) {
        const std::string_view given(address);
        constexpr std::string_view kPath = "unix:path=";
        // Only a single plain socket path is looked at; any other address is tried.
        if (!given.starts_with(kPath) || given.find_first_of(",;") != std::string_view::npos)
            return true;
        path = std::string(given.substr(kPath.size()));
    }
    if (path.empty())
        return false;
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool SystemBusMayBeThere()
{
    return BusMayBeThere("DBUS_SYSTEM_BUS_ADDRESS", "/run/dbus/system_bus_socket");
}

// The user's bus stands in XDG_RUNTIME_DIR where no address is given.
bool SessionBusMayBeThere()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    return BusMayBeThere(
        "DBUS_SESSION_BUS_ADDRESS", runtime && *runtime ? std::string(runtime) + "/bus" : "");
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
            } else if constexpr (std::is_same_v<Item, BusFd>) {
                const int fd = item.Get();
                return sd.append(message, SD_BUS_TYPE_UNIX_FD, &fd);
            } else {
                if (!item)
                    return -EINVAL;
                if (const int opened =
                        sd.openContainer(message, item->type, item->contents.c_str());
                    opened < 0)
                    return opened;
                for (const BusValue &inner : item->items) {
                    if (const int appended = Append(message, inner); appended < 0)
                        return appended;
                }
                return sd.closeContainer(message);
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
        case SD_BUS_TYPE_ARRAY:
        case SD_BUS_TYPE_STRUCT:
        case SD_BUS_TYPE_DICT_ENTRY:
        case SD_BUS_TYPE_VARIANT: {
            if (sd.enterContainer(message, type, contents) < 0)
                return std::nullopt;
            std::optional<std::vector<BusValue>> items = ReadValues(message);
            if (!items || sd.exitContainer(message) < 0)
                return std::nullopt;
            auto container = std::make_shared<BusContainer>();
            container->type = type == SD_BUS_TYPE_STRUCT ? 'r'
                : type == SD_BUS_TYPE_DICT_ENTRY         ? 'e'
                                                         : type;
            container->contents = contents ? contents : "";
            container->items = std::move(*items);
            values.emplace_back(std::shared_ptr<const BusContainer>(std::move(container)));
            break;
        }
        default: {
            // A kind not read: skipped whole.
            if (sd.skip(message, std::string(1, type).c_str()) < 0)
                return std::nullopt;
            values.emplace_back(std::monostate());
        }
        }
    }
}

BusValue MakeContainer(char type, std::string contents, std::vector<BusValue> items)
{
    auto container = std::make_shared<BusContainer>();
    container->type = type;
    container->contents = std::move(contents);
    container->items = std::move(items);
    return std::shared_ptr<const BusContainer>(std::move(container));
}

} // namespace

BusValue CopyOf(const BusValue &value)
{
    return std::visit(
        [](const auto &item) -> BusValue {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, BusFd>)
                return BusFd(item.Valid() ? ::fcntl(item.Get(), F_DUPFD_CLOEXEC, 3) : -1);
            else
                return item;
        },
        value);
}

BusValue BusArray(std::string contents, std::vector<BusValue> items)
{
    return MakeContainer('a', std::move(contents), std::move(items));
}

BusValue BusStruct(std::string contents, std::vector<BusValue> items)
{
    return MakeContainer('r', std::move(contents), std::move(items));
}

BusValue BusEntry(std::string contents, std::vector<BusValue> items)
{
    return MakeContainer('e', std::move(contents), std::move(items));
}

BusValue BusVariant(std::string contents, BusValue value)
{
    return MakeContainer('v', std::move(contents), BusValues(std::move(value)));
}

const BusContainer *AsContainer(const BusValue &value, char type)
{
    const auto *container = std::get_if<std::shared_ptr<const BusContainer>>(&value);
    if (!container || !*container || (*container)->type != type)
        return nullptr;
    return container->get();
}

const BusValue &Unwrapped(const BusValue &value)
{
    const BusContainer *variant = AsContainer(value, 'v');
    if (!variant || variant->items.size() != 1)
        return value;
    return Unwrapped(variant->items.front());
}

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
    if (bus == Bus::System ? !SystemBusMayBeThere() : !SessionBusMayBeThere())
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

std::optional<BusValue> BusConnection::GetProperty(const std::string &service,
    const std::string &path, const std::string &interface, const std::string &name,
    std::chrono::milliseconds timeout)
{
    std::optional<std::vector<BusValue>> reply =
        Call({service, path, "org.freedesktop.DBus.Properties", "Get"}, BusValues(interface, name),
            timeout);
    if (!reply || reply->empty())
        return std::nullopt;
    if (!AsContainer(reply->front(), 'v'))
        return std::nullopt;
    return CopyOf(Unwrapped(reply->front()));
}

int BusConnection::OnSignal(void *message, void *self)
{
    auto *signal = static_cast<sd_bus_message *>(message);
    auto *connection = static_cast<BusConnection *>(self);
    std::optional<std::vector<BusValue>> values = ReadValues(signal);
    const char *member = SdBus()->member(signal);
    if (values)
        connection->m_signals.push_back({member ? member : "", std::move(*values)});
    return 0;
}

bool BusConnection::AddMatch(const std::string &rule)
{
    const sd_bus_message_handler_t handler =
        [](sd_bus_message *message, void *self, sd_bus_error *) { return OnSignal(message, self); };
    // The match lasts as long as the connection.
    return SdBus()->addMatch(BusOf(m_bus), nullptr, rule.c_str(), handler, this) >= 0;
}

std::optional<BusSignal> BusConnection::NextSignal(std::chrono::milliseconds timeout)
{
    const SdBusLibrary &sd = *SdBus();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Everything already received first, the signals among it queued by OnSignal.
        int processed = 0;
        while ((processed = sd.process(BusOf(m_bus), nullptr)) > 0) { }
        if (!m_signals.empty()) {
            BusSignal signal = std::move(m_signals.front());
            m_signals.pop_front();
            return signal;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (processed < 0 || left <= std::chrono::steady_clock::duration::zero())
            return std::nullopt;
        const auto usec =
            static_cast<std::uint64_t>(std::chrono::ceil<std::chrono::microseconds>(left).count());
        if (sd.wait(BusOf(m_bus), usec) < 0)
            return std::nullopt;
    }
}
