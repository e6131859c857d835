// The status icon as a panel sees it: the real `dawnfetch` on an X server and a session bus of
// the test's own, where python-dbusmock stands for the panel's StatusNotifierWatcher. The program
// registers its item, which says the status bar's text; without a watcher it registers nothing
// and says nothing about it.

#include "settings/FileSettingsStore.h"
#include "tests/app/TestHome.h"
#include "tests/desktop/PrivateBus.h"
#include "tests/support/SpawnProgram.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");

// The desktop program as a process of its own, past the first-run prompt.
class DawnfetchProcess
{
public:
    explicit DawnfetchProcess(const std::string &busAddress)
    {
        // Where the program looks for its settings.
        FileSettingsStore(m_home.File(".config/Orrin Software Corporation/Dawnfetch.conf"), nullptr)
            .WriteString("Dawnfetch", "isDialUp", "NO");
        m_pid = SpawnProgram({DAWNFETCH_PROGRAM},
            {"HOME=" + m_home.Path(), "XDG_CONFIG_HOME=" + m_home.File(".config"),
                "DISPLAY=" + qEnvironmentVariable("DISPLAY").toStdString(),
                "XAUTHORITY=" + qEnvironmentVariable("XAUTHORITY").toStdString(),
                "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                "PATH=/usr/bin:/bin"},
            m_home.File("stdout"), m_home.File("stderr"));
    }
    ~DawnfetchProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
    QString Errors() const
    {
        QFile file(QString::fromStdString(m_home.File("stderr")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    TestHome m_home;
    pid_t m_pid = -1;
};

// A property of the item at `service`, described as text.
QString ItemProperty(const PrivateBus &bus, const QString &service, const QString &name)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({kItem, name});
    const QDBusMessage reply = bus.Connection().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return reply.errorMessage();
    return Described(reply.arguments().constFirst());
}

} // namespace

class PanelBusTest : public QObject
{
    Q_OBJECT

private slots:
    void aPanelGetsTheIconSayingWhatTheStatusBarSays()
    {
        PrivateBus bus;
        BusMock watcher(bus, kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher);
        watcher.AddMethod(QStringLiteral("RegisterStatusNotifierItem"), QStringLiteral("s"));
        const auto addProperty = [&watcher](const QString &name, const QVariant &value) {
            watcher.Call(QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperty"),
                {kWatcher, name, QVariant::fromValue(QDBusVariant(value))});
        };
        addProperty(QStringLiteral("IsStatusNotifierHostRegistered"), true);
        addProperty(QStringLiteral("ProtocolVersion"), 0);
        addProperty(QStringLiteral("RegisteredStatusNotifierItems"), QStringList {});

        DawnfetchProcess program(bus.Address());
        QTRY_VERIFY_WITH_TIMEOUT(
            !watcher.MethodCalls(QStringLiteral("RegisterStatusNotifierItem")).isEmpty(), 20000);
        const QString service =
            watcher.MethodCalls(QStringLiteral("RegisterStatusNotifierItem"))[0][0].toString();
        QVERIFY2(service.startsWith(QLatin1Char(':')), qPrintable(service));
        // The tooltip's title is the status bar's text.
        QTRY_VERIFY_WITH_TIMEOUT(ItemProperty(bus, service, QStringLiteral("ToolTip"))
                                     .contains(QStringLiteral("'Ready'")),
            5000);
        QCOMPARE(
            ItemProperty(bus, service, QStringLiteral("Title")), QStringLiteral("<'Dawnfetch'>"));
        QVERIFY(program.Running());
    }

    void withoutAPanelNothingIsRegisteredAndNothingSaid()
    {
        PrivateBus bus;
        DawnfetchProcess program(bus.Address());
        // Long enough for the window to be up and an icon to have been tried.
        QTest::qWait(3000);
        QVERIFY(program.Running());
        const QString errors = program.Errors();
        QVERIFY2(!errors.contains(QStringLiteral("SystemTray"), Qt::CaseInsensitive)
                && !errors.contains(QStringLiteral("StatusNotifier"), Qt::CaseInsensitive),
            qPrintable(errors));
    }
};

QTEST_MAIN(PanelBusTest)
#include "PanelBusTest.moc"
