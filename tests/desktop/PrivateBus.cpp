/*
 * Runs a dbus-daemon and python-dbusmock servers as child processes, and turns their D-Bus replies
 * into lists and text that a test can compare. Both kinds of process start the same way: output
 * goes to a file in the bus's folder, a loop polls until the process is ready, and an early exit
 * or a timeout throws with that output. A BusMock keeps a reference to its PrivateBus and uses its
 * address, folder and connection, so the bus has to outlive its mocks. Once started, a mock is
 * driven by blocking calls over the test's own connection.
 */
#include "tests/desktop/PrivateBus.h"

#include "tests/support/Files.h"
#include "tests/support/servers/LogFile.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Bounds each wait for a process to come up, and also the wait in BusMock::Stop for a name to
// leave the bus.
constexpr auto kStartTimeout = 20s;
constexpr auto kPoll = 10ms;
constexpr const char *kPython = "/usr/bin/python3";
constexpr const char *kMockInterface = "org.freedesktop.DBus.Mock";

// Shared by all buses of the process: Qt keeps connections in one table by name, and connecting
// under a name already there would give back the old connection, perhaps to another bus.
int g_nConnections = 0;

} // namespace

PrivateBus::PrivateBus()
{
    const std::filesystem::path config = m_dir.Path() / "bus.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it. With "unix:dir=" the daemon picks the socket's name itself, so
    // the address is known only from what it prints. The policy lets a mock own whatever name it
    // stands for.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir="
        << m_dir.Path().string()
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    const std::filesystem::path output = m_dir.Path() / "address";
    // With --nofork the daemon stays the child started here, so that Exited() and Stop() act on
    // the daemon itself.
    m_daemon = std::make_unique<ServerProcess>(
        std::vector<std::string> {"/usr/bin/dbus-daemon", "--config-file=" + config.string(),
            "--nofork", "--print-address=1"},
        output);
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    for (;;) {
        const std::string printed = ReadFileText(output);
        if (const std::size_t at = printed.find("unix:"); at != std::string::npos) {
            const std::size_t end = printed.find('\n', at);
            // The file may be read while the daemon is still writing, so an address counts only
            // once its newline is there. From "unix:path=/tmp/a,guid=1f\n" everything before the
            // newline is kept; without the newline the loop polls again.
            if (end != std::string::npos) {
                m_address = printed.substr(at, end - at);
                break;
            }
        }
        if (m_daemon->Exited() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("dbus-daemon did not start: " + printed);
        std::this_thread::sleep_for(kPoll);
    }
    m_connection = std::make_unique<QDBusConnection>(NewConnection());
}

PrivateBus::~PrivateBus()
{
    // The connections go before the daemon they talk to. Disconnecting by name gives up Qt's own
    // reference; a copy held elsewhere keeps its connection open until that copy goes too.
    m_connection.reset();
    for (const QString &name : m_connectionNames)
        QDBusConnection::disconnectFromBus(name);
    m_daemon->Stop();
}

QDBusConnection PrivateBus::Connection() const
{
    return *m_connection;
}

QDBusConnection PrivateBus::NewConnection()
{
    const QString name = QStringLiteral("dawnfetch-test-%1").arg(++g_nConnections);
    // Remembered so that the destructor can disconnect it.
    m_connectionNames.push_back(name);
    return QDBusConnection::connectToBus(QString::fromStdString(m_address), name);
}

BusMock::BusMock(PrivateBus &bus, const std::string &templateName, const QString &busName,
    const QString &path, bool systemBus, const std::string &parameters)
    : m_bus(bus)
    , m_busName(busName)
    , m_path(path)
{
    // The template decides which name the mock claims, and busName has to be that same name, since
    // Start waits for it to appear.
    std::vector<std::string> arguments {"--template", templateName};
    if (!parameters.empty())
        arguments.insert(arguments.end(), {"--parameters", parameters});
    Start(std::move(arguments), systemBus);
}

BusMock::BusMock(
    PrivateBus &bus, const QString &busName, const QString &path, const QString &interface)
    : m_bus(bus)
    , m_busName(busName)
    , m_path(path)
    , m_interface(interface)
{
    Start({busName.toStdString(), path.toStdString(), interface.toStdString()}, false);
}

// Does nothing more when the test has already called Stop, which leaves m_process null.
BusMock::~BusMock()
{
    Stop();
}

void BusMock::Start(std::vector<std::string> arguments, bool systemBus)
{
    // The variable set through env and the --system or --session flag have to agree, or the mock
    // would look for a bus other than this one. Python's -I keeps PYTHON variables and the user's
    // own packages out of the run.
    std::vector<std::string> argv {"/usr/bin/env",
        std::string(systemBus ? "DBUS_SYSTEM_BUS_ADDRESS=" : "DBUS_SESSION_BUS_ADDRESS=")
            + m_bus.Address(),
        kPython, "-I", "-m", "dbusmock", systemBus ? "--system" : "--session"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::filesystem::path output = m_bus.Dir().Path() / (m_busName.toStdString() + ".log");
    m_process = std::make_unique<ServerProcess>(argv, output);
    const QDBusConnection connection = m_bus.Connection();
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // A running process is not enough: calls sent before the mock owns its name would have no
    // receiver.
    while (!connection.interface()->isServiceRegistered(m_busName)) {
        if (m_process->Exited() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("python-dbusmock did not start: " + ReadFileText(output));
        std::this_thread::sleep_for(kPoll);
    }
}

void BusMock::Stop()
{
    if (!m_process)
        return;
    m_process->Stop();
    m_process.reset();
    // The name goes when the daemon notices the closed connection, which can be after the process
    // has ended. Without this wait, a new mock of the same name could take the old registration
    // for its own in Start. A timeout ends the wait without throwing, as the destructor comes
    // through here.
    const QDBusConnection connection = m_bus.Connection();
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (connection.interface()->isServiceRegistered(m_busName)
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kPoll);
}

// Blocks until the reply comes. A failure is returned as a message of type ErrorMessage, not
// thrown, so a caller that depends on success checks the type.
QDBusMessage BusMock::Call(
    const QString &interface, const QString &method, const QVariantList &arguments) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_busName, m_path, interface, method);
    call.setArguments(arguments);
    return m_bus.Connection().call(call);
}

void BusMock::AddMethod(const QString &name, const QString &inSignature)
{
    Call(QLatin1String(kMockInterface), QStringLiteral("AddMethod"),
        {m_interface, name, inSignature, QString(), QString()});
}

void BusMock::AddMethod(const QString &interface, const QString &name, const QString &inSignature,
    const QString &outSignature, const QString &code)
{
    Call(QLatin1String(kMockInterface), QStringLiteral("AddMethod"),
        {interface, name, inSignature, outSignature, code});
}

// Reset restores the objects and methods; ClearCalls empties the record that MethodCalls reads.
void BusMock::Reset()
{
    Call(QLatin1String(kMockInterface), QStringLiteral("Reset"));
    Call(QLatin1String(kMockInterface), QStringLiteral("ClearCalls"));
}

void BusMock::SetProperty(const QString &interface, const QString &name, const QVariant &value)
{
    // Set takes a variant as its third argument, hence the QDBusVariant: a bare true would be sent
    // as a boolean and not match the method's signature.
    Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

QList<QVariantList> BusMock::MethodCalls(const QString &method, const QString &path) const
{
    // Built here and not through Call, which can only address m_path.
    QDBusMessage call = QDBusMessage::createMethodCall(m_busName, path.isEmpty() ? m_path : path,
        QLatin1String(kMockInterface), QStringLiteral("GetMethodCalls"));
    call.setArguments({method});
    const QDBusMessage reply = m_bus.Connection().call(call);
    QList<QVariantList> calls;
    // An error reply gives an empty list, the same as no calls.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
    // Has to be const: on a non-const QDBusArgument, beginStructure() and its like pick the
    // overloads that write.
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        list.beginStructure();
        // Fields come off in the order they were sent, so the time is read to reach the arguments
        // and then dropped. An argument that is itself a container can stay a QDBusArgument, which
        // Described opens.
        list >> time >> arguments;
        list.endStructure();
        calls.append(arguments);
    }
    list.endArray();
    return calls;
}

void BusMock::EmitSignal(const QString &interface, const QString &name, const QString &signature,
    const QVariantList &arguments)
{
    // The signal's arguments travel as one array of variants, and the signature gives the types
    // they are emitted with, such as "b" for a list holding true.
    Call(QLatin1String(kMockInterface), QStringLiteral("EmitSignal"),
        {interface, name, signature, QVariant::fromValue(arguments)});
}

namespace {

QString DescribedArgument(const QDBusArgument &argument);

QString DescribedBasic(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return QStringLiteral("objectpath '%1'").arg(value.value<QDBusObjectPath>().path());
    // Goes back through Described, as a variant may hold anything: one with the string Ready gives
    // <'Ready'>.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return QLatin1Char('<') + Described(value.value<QDBusVariant>().variant())
            + QLatin1Char('>');
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Elements are joined without quotes here, so a and b give [a, b]; strings that
    // DescribedArgument reads one by one are quoted.
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return QLatin1Char('[') + value.toStringList().join(QStringLiteral(", "))
            + QLatin1Char(']');
    return value.toString();
}

// Reading moves the argument's position forward, so each container is entered, read to its end and
// left before the next value is looked at. A map from 'body' to a variant of 5 becomes {'body':
// <5>}.
QString DescribedArgument(const QDBusArgument &argument)
{
    QStringList parts;
    switch (argument.currentType()) {
    case QDBusArgument::ArrayType:
        argument.beginArray();
        while (!argument.atEnd())
            parts << DescribedArgument(argument);
        argument.endArray();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    case QDBusArgument::StructureType:
        argument.beginStructure();
        while (!argument.atEnd())
            parts << DescribedArgument(argument);
        argument.endStructure();
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    case QDBusArgument::MapType:
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            // Read in a statement of its own, because the operands of + may be evaluated in either
            // order and the key comes before the value in the message.
            const QString key = DescribedArgument(argument);
            parts << key + QStringLiteral(": ") + DescribedArgument(argument);
            argument.endMapEntry();
        }
        argument.endMap();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        argument >> inner;
        return QLatin1Char('<') + Described(inner.variant()) + QLatin1Char('>');
    }
    case QDBusArgument::BasicType: {
        QVariant value;
        value = argument.asVariant();
        return DescribedBasic(value);
    }
    default:
        return QStringLiteral("?");
    }
}

} // namespace

QString Described(const QVariant &value)
{
    // Qt hands over simple values already converted and leaves structures and most other
    // containers as a QDBusArgument still to be read.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return DescribedArgument(value.value<QDBusArgument>());
    return DescribedBasic(value);
}

// As in MethodCalls, an error reply looks the same as an empty list, here one without locks.
QList<Inhibitor> ListInhibitors(const BusMock &logind)
{
    const QDBusMessage reply = logind.Call(
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    QList<Inhibitor> inhibitors;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return inhibitors;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Inhibitor inhibitor;
        uint uid = 0;
        uint pid = 0;
        list.beginStructure();
        // The user and process numbers are part of each structure and are read with it, but
        // Inhibitor does not keep them.
        list >> inhibitor.what >> inhibitor.who >> inhibitor.why >> inhibitor.mode >> uid >> pid;
        list.endStructure();
        inhibitors.append(inhibitor);
    }
    list.endArray();
    return inhibitors;
}
