#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/servers/ServerProcess.h"

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>
#include <string>
#include <vector>

// A D-Bus daemon of the test's own, listening in a temporary folder, that starts no service by
// itself; it stands for the system bus or the session bus, as the test says. The test talks to
// it through Connection().
class PrivateBus
{
public:
    // Throws std::runtime_error, with the daemon's output, when it does not come up.
    PrivateBus();
    ~PrivateBus();

    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    const std::string &Address() const { return m_address; }
    // The test's own connection to the bus.
    QDBusConnection Connection() const;
    // A connection of its own for the code under test, as the program has to its bus; it lasts
    // as long as the bus.
    QDBusConnection NewConnection();

    const TempDir &Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::unique_ptr<ServerProcess> m_daemon;
    std::string m_address;
    std::vector<QString> m_connectionNames;
    std::unique_ptr<QDBusConnection> m_connection;
};

// One python-dbusmock server on a private bus, with a template ("logind", "notification_daemon")
// or as a bare object that the test gives methods (AddMethod). Its calls are asked with
// MethodCalls.
class BusMock
{
public:
    // With a template, and its parameters as JSON where given ({"capabilities": "body"}).
    BusMock(PrivateBus &bus, const std::string &templateName, const QString &busName,
        const QString &path, bool systemBus, const std::string &parameters = {});
    // A bare object named by its bus name, path and interface, on the bus as the session bus.
    BusMock(PrivateBus &bus, const QString &busName, const QString &path, const QString &interface);
    ~BusMock();

    BusMock(const BusMock &) = delete;
    BusMock &operator=(const BusMock &) = delete;

    // Ends the mock; its name leaves the bus.
    void Stop();

    // Gives the bare object a method that returns nothing.
    void AddMethod(const QString &name, const QString &inSignature);
    // Gives the object a method of `interface` that runs python-dbusmock's `code` (which sets
    // `ret` to the reply's value) in place of one it has.
    void AddMethod(const QString &interface, const QString &name, const QString &inSignature,
        const QString &outSignature, const QString &code);
    // Puts the mock back as it started: its calls forgotten, its added objects and methods gone,
    // its template's state as loaded.
    void Reset();
    // Sets a property of the mocked object.
    void SetProperty(const QString &interface, const QString &name, const QVariant &value);
    // The arguments of every call of `method` so far, oldest first, on the mocked object or the
    // one at `path` that it added.
    QList<QVariantList> MethodCalls(const QString &method, const QString &path = {}) const;
    // Emits a signal of the mocked interface.
    void EmitSignal(const QString &interface, const QString &name, const QString &signature,
        const QVariantList &arguments);
    // Calls a method of the mocked object and gives its reply.
    QDBusMessage Call(
        const QString &interface, const QString &method, const QVariantList &arguments = {}) const;

private:
    void Start(std::vector<std::string> arguments, bool systemBus);

    PrivateBus &m_bus;
    QString m_busName;
    QString m_path;
    QString m_interface;
    std::unique_ptr<ServerProcess> m_process;
};

// A call's argument as text, containers and variants opened: "[('WakeSystem', <true>)]".
QString Described(const QVariant &value);

// What logind's ListInhibitors says of one lock.
struct Inhibitor
{
    QString what;
    QString who;
    QString why;
    QString mode;
};
QList<Inhibitor> ListInhibitors(const BusMock &logind);
