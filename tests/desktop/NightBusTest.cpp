// The night's services over the D-Bus layer without Qt that both programs use: the desktop's own
// suspend locks beside logind's, the wake-up through the user's systemd or the helper, and the
// wait for NetworkManager's network. Against python-dbusmock on private buses: logind and
// NetworkManager on the one that stands for the system bus; the systemd user manager, the portal,
// the GNOME session manager and PowerManagement on the session bus.
// One pair of buses and one set of mocks serve the whole program; each case resets them.

#include "desktop/BusConnection.h"
#include "desktop/DesktopWakeUp.h"
#include "desktop/LogindPower.h"
#include "desktop/LogindSessionIdle.h"
#include "desktop/LogindSleepInhibitor.h"
#include "desktop/LogindSleepWatch.h"
#include "desktop/NetworkManagerMetered.h"
#include "desktop/NetworkManagerMonitor.h"
#include "desktop/SessionSleepInhibitor.h"
#include "desktop/SleepInhibitors.h"
#include "desktop/SystemdWakeTimer.h"
#include "desktop/wakealarm/WakeAlarmHelper.h"
#include "job/CNimbDoc.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/JobScheduler.h"
#include "schedule/LocalZone.h"
#include "schedule/NightKeeper.h"
#include "schedule/PutAway.h"
#include "schedule/ReportList.h"
#include "tests/desktop/PrivateBus.h"
#include "tests/schedule/RecordingHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRemoteAccess.h"
#include "tests/support/FakeWorkerStarter.h"
#include "tests/support/MemorySettingsStore.h"
#include "transfer/NetworkWait.h"
#include "transfer/WorkerEnvironment.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <ostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// gtest shows a text as text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kPortalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kGnomeName = QStringLiteral("org.gnome.SessionManager");
const QString kGnomePath = QStringLiteral("/org/gnome/SessionManager");
const QString kPowerName = QStringLiteral("org.freedesktop.PowerManagement");
const QString kPowerPath = QStringLiteral("/org/freedesktop/PowerManagement/Inhibit");
const QString kPowerInterface = QStringLiteral("org.freedesktop.PowerManagement.Inhibit");
const QString kSystemdName = QStringLiteral("org.freedesktop.systemd1");
const QString kSystemdPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
// The reason given to the locks. The tests look for this exact text in the recorded calls.
const std::string kWhy = "Download of f.zip scheduled for 2:30 AM";

// The buses and the mocks, made once for the program.
struct NightBuses
{
    // The buses are declared before the mocks that are started on them, and so they are also
    // destroyed after them.
    PrivateBus system;
    PrivateBus session;
    BusMock logind {system, "logind", QStringLiteral("org.freedesktop.login1"),
        QStringLiteral("/org/freedesktop/login1"), true};
    BusMock systemd {session, "systemd", kSystemdName, kSystemdPath, false};
    // These three start without methods. Until a test calls PortalAnswers, GnomeAnswers or
    // PowerManagementAnswers, a call to them fails, which is how the tests play a desktop that
    // lacks the service.
    BusMock portal {session, kPortalName, kPortalPath, kPortalInhibit};
    BusMock gnome {session, kGnomeName, kGnomePath, kGnomeName};
    BusMock power {session, kPowerName, kPowerPath, kPowerInterface};
    BusMock networkManager {system, "networkmanager",
        QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop"),
        true}; // its main object, above the manager
};

// Filled before the first test and emptied after the last one by the environment below, so the bus
// processes are not started or ended during static construction or destruction.
std::unique_ptr<NightBuses> g_pBuses;

class NightBusEnvironment final : public testing::Environment
{
public:
    void SetUp() override { g_pBuses = std::make_unique<NightBuses>(); }
    void TearDown() override { g_pBuses.reset(); }
};

// The variable exists for its initializer, which registers the environment before main runs. gtest
// takes ownership of the object, so it must not be deleted here.
const auto *const g_pEnvironment = testing::AddGlobalTestEnvironment(new NightBusEnvironment);

class NightBusTest : public testing::Test
{
protected:
    // Runs before each test and takes all six mocks back to their starting state: the recorded
    // calls are gone and so are the methods a test added. The counts and the numbers in the
    // answers therefore start anew.
    NightBusTest()
        : m_buses(*g_pBuses)
    {
        for (BusMock *mock : {&m_buses.logind, &m_buses.systemd, &m_buses.portal, &m_buses.gnome,
                 &m_buses.power, &m_buses.networkManager})
            mock->Reset();
    }

    // The portal answers Inhibit with a request object of its own, whose Close ends the lock.
    void PortalAnswers()
    {
        // The Python text runs inside the mock. Its path is numbered by the calls recorded so far,
        // the current one included: the first Inhibit gives t1, the second t2. Each request
        // becomes an object of its own with a Close method, so a test can see which lock was
        // closed.
        m_buses.portal.AddMethod(kPortalInhibit, QStringLiteral("Inhibit"),
            QStringLiteral("sua{sv}"), QStringLiteral("o"),
            QStringLiteral("ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/1_1/t%d'"
                           " % len(self.GetMethodCalls('Inhibit')))\n"
                           "self.AddObject(ret, 'org.freedesktop.portal.Request', {}, "
                           "[('Close', '', '', '')])"));
    }
    // The first Inhibit answers with the cookie 41, the next with 42. The other service counts
    // from 70, so a cookie given back to the wrong one would be noticed.
    void GnomeAnswers()
    {
        m_buses.gnome.AddMethod(kGnomeName, QStringLiteral("Inhibit"), QStringLiteral("susu"),
            QStringLiteral("u"),
            QStringLiteral("ret = dbus.UInt32(40 + len(self.GetMethodCalls('Inhibit')))"));
        m_buses.gnome.AddMethod(
            kGnomeName, QStringLiteral("Uninhibit"), QStringLiteral("u"), QString(), QString());
    }
    // The first cookie is 71. This interface spells its releasing method UnInhibit, where GNOME's
    // is Uninhibit; the two must not be mixed up.
    void PowerManagementAnswers()
    {
        m_buses.power.AddMethod(kPowerInterface, QStringLiteral("Inhibit"), QStringLiteral("ss"),
            QStringLiteral("u"),
            QStringLiteral("ret = dbus.UInt32(70 + len(self.GetMethodCalls('Inhibit')))"));
        m_buses.power.AddMethod(kPowerInterface, QStringLiteral("UnInhibit"), QStringLiteral("u"),
            QString(), QString());
    }

    // The calls of `method` on `mock`, each as text.
    static QStringList Calls(const BusMock &mock, const QString &method, const QString &path = {})
    {
        // One text for each call, its arguments joined by commas, so that a whole call can be
        // compared as one string. With a path, the calls to that one object are asked for, as the
        // Close of a single portal request.
        QStringList calls;
        for (const QVariantList &arguments : mock.MethodCalls(method, path)) {
            QStringList described;
            for (const QVariant &argument : arguments)
                described << Described(argument);
            calls << described.join(QStringLiteral(", "));
        }
        return calls;
    }

    // Gives a way to open a connection to the session bus. The address is copied into the
    // function, so it can be kept and called without the fixture. Tests also pass it to the
    // classes for system services, to play a bus on which NetworkManager or logind is missing.
    SessionSleepInhibitor::OpenBus Session() const
    {
        return
            [address = m_buses.session.Address()] { return BusConnection::OpenAddress(address); };
    }
    SessionSleepInhibitor::OpenBus System() const
    {
        return [address = m_buses.system.Address()] { return BusConnection::OpenAddress(address); };
    }

    NightBuses &m_buses;
};

TEST_F(NightBusTest, ThePortalLockIsForSuspendAloneAndClosedAtTheEnd)
{
    // Both services would answer, so the test shows that the portal comes first and GNOME is not
    // asked once the portal has given a lock.
    PortalAnswers();
    GnomeAnswers();
    SessionSleepInhibitor lock(Session());
    ASSERT_TRUE(lock.Hold(kWhy));
    // The arguments are an empty window name, the flags and the options with the reason. The flags
    // are exactly 4, for suspend alone; another kind of inhibition would change the number.
    EXPECT_EQ(Calls(m_buses.portal, QStringLiteral("Inhibit")),
        QStringList {"'', 4, {'reason': <'" + QString::fromStdString(kWhy) + "'>}"});
    EXPECT_TRUE(Calls(m_buses.gnome, QStringLiteral("Inhibit")).isEmpty());

    // A new reason takes a new lock before the old one goes.
    ASSERT_TRUE(lock.Hold("Downloading f.zip"));
    // The mock numbers its requests by the Inhibit calls, so t1 is the lock taken with kWhy and t2
    // the one for "Downloading f.zip".
    const QString first = QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t1");
    const QString second = QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t2");
    EXPECT_EQ(Calls(m_buses.portal, QStringLiteral("Close"), first).size(), 1);
    EXPECT_TRUE(Calls(m_buses.portal, QStringLiteral("Close"), second).isEmpty());
    lock.Release();
    EXPECT_EQ(Calls(m_buses.portal, QStringLiteral("Close"), second).size(), 1);
    // A second Release finds nothing held and must not send another Close.
    lock.Release();
    EXPECT_EQ(Calls(m_buses.portal, QStringLiteral("Close"), second).size(), 1);
}

TEST_F(NightBusTest, WithoutAPortalTheGnomeSessionManagerIsAsked)
{
    // The portal's mock is on the bus but has no Inhibit method here, so its call fails and
    // GNOME's turn comes.
    GnomeAnswers();
    SessionSleepInhibitor lock(Session());
    ASSERT_TRUE(lock.Hold(kWhy));
    // The arguments are the program's id, 0 for no window, the reason and the flags.
    EXPECT_EQ(Calls(m_buses.gnome, QStringLiteral("Inhibit")),
        QStringList {
            "'com.orrinsoftware.dawnfetch', 0, '" + QString::fromStdString(kWhy) + "', 4"});
    lock.Release();
    // The lock is given back with the cookie from the answer: 40 plus one recorded call.
    EXPECT_EQ(Calls(m_buses.gnome, QStringLiteral("Uninhibit")), QStringList {"41"});
}

// The portal and GNOME stand in for each other, but PowerManagement is asked in addition to
// whichever of them gave the lock.
TEST_F(NightBusTest, PowerManagementIsHeldBesideEither)
{
    for (const bool portal : {true, false}) {
        SCOPED_TRACE(portal ? "beside the portal" : "beside GNOME");
        // The fixture resets the mocks once for the test and not for each round, so this loop does
        // it again. Otherwise the second round would find the portal answering and would count the
        // calls of the first.
        for (BusMock *mock : {&m_buses.portal, &m_buses.gnome, &m_buses.power})
            mock->Reset();
        if (portal)
            PortalAnswers();
        GnomeAnswers();
        PowerManagementAnswers();
        SessionSleepInhibitor session(Session());
        PowerManagementSleepInhibitor power(Session());
        // Holds through both members with one call. The session lock picks between the portal and
        // GNOME itself.
        SleepInhibitors locks({&session, &power});
        ASSERT_TRUE(locks.Hold(kWhy));
        EXPECT_EQ(Calls(m_buses.power, QStringLiteral("Inhibit")),
            QStringList {"'Dawnfetch', '" + QString::fromStdString(kWhy) + "'"});
        // GNOME answers in both rounds, so its count of zero in the first shows that the portal
        // was preferred, not that GNOME was missing.
        EXPECT_EQ(Calls(m_buses.portal, QStringLiteral("Inhibit")).size(), portal ? 1 : 0);
        EXPECT_EQ(Calls(m_buses.gnome, QStringLiteral("Inhibit")).size(), portal ? 0 : 1);
        locks.Release();
        EXPECT_EQ(Calls(m_buses.power, QStringLiteral("UnInhibit")), QStringList {"71"});
    }
}

// Through the scheduler: the locks from OK to the job's end, and the one line where none answers.
TEST_F(NightBusTest, TheSchedulerHoldsEveryLockThatAnswersAndSaysSoWhereNoneDoes)
{
    // In the first round three of the locks' services answer: logind, the portal and
    // PowerManagement. In the second none does, and the user has to be told so, in one line and
    // not one for each lock that failed.
    for (const bool answering : {true, false}) {
        SCOPED_TRACE(answering ? "portal and PowerManagement" : "nothing answers");
        for (BusMock *mock : {&m_buses.portal, &m_buses.gnome, &m_buses.power})
            mock->Reset();
        if (answering) {
            PortalAnswers();
            PowerManagementAnswers();
        }
        // The host and the worker starter write to the same list, so it has the job's events in
        // their order.
        std::vector<std::string> events;
        CNimbDoc job;
        RecordingHost host(events);
        MemorySettingsStore settings;
        FakeWorkerStarter workers(events);
        FakeClock clock;
        // Half an hour before the form's 2:30 AM, so accepting the job leaves it waiting and a
        // lock for the wait is needed.
        clock.Set(2, 0);
        // In the second round the function gives no connection at all, unlike the session locks,
        // which reach their bus but find no method there.
        LogindSleepInhibitor logind(answering ? System() : [] { return nullptr; });
        SessionSleepInhibitor session(Session());
        PowerManagementSleepInhibitor power(Session());
        SleepInhibitors locks({&logind, &session, &power});
        JobScheduler scheduler(
            job, host, settings, host, workers, host.remoteAccess, clock, {.sleepLock = locks});
        JobFormValues form;
        form.m_strAddressText = "http://alpha/f.zip";
        form.m_strHourText = "2";
        form.m_strMinuteText = "30";
        form.m_nAmPm = kAmPmAm;
        scheduler.OnAcceptJob(form);
        const std::string noLock = "line: Could not keep the computer awake for f.zip from alpha: "
                                   "it may go to sleep before the start time";
        // Counted rather than searched for, so a warning that came twice would fail as well.
        EXPECT_EQ(std::count(events.begin(), events.end(), noLock), answering ? 0 : 1);
        EXPECT_EQ(Calls(m_buses.portal, QStringLiteral("Inhibit")).size(), answering ? 1 : 0);
        EXPECT_EQ(Calls(m_buses.power, QStringLiteral("Inhibit")).size(), answering ? 1 : 0);
        // Cancelling is an end of the job too, so each lock that was taken has to be given back
        // exactly once.
        scheduler.OnCancelJob();
        if (answering) {
            EXPECT_EQ(Calls(m_buses.portal, QStringLiteral("Close"),
                          QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t1"))
                          .size(),
                1);
            EXPECT_EQ(Calls(m_buses.power, QStringLiteral("UnInhibit")).size(), 1);
        }
    }
}

TEST_F(NightBusTest, AUserManagerOf254OrLaterGetsATransientTimerThatWakesTheSystem)
{
    m_buses.systemd.SetProperty(kManager, QStringLiteral("Version"), QStringLiteral("254.5-1"));
    // Before its first timer the class looks for timers left by earlier runs. This answer says
    // that there are none, so no StopUnit call disturbs the check at the end.
    m_buses.systemd.AddMethod(kManager, QStringLiteral("ListUnitsByPatterns"),
        QStringLiteral("asas"), QStringLiteral("a(ssssssouso)"), QStringLiteral("ret = []"));
    SystemdWakeTimer systemd(Session());
    // There is no such program, so the helper can't set an alarm, and an alarm that is armed must
    // be systemd's.
    WakeAlarmHelper helper("/nonexistent/dawnfetch-wake-alarm");
    DesktopWakeUp wakeUp(systemd, helper);
    // 26 December 2026, 2:29.
    const LocalClock::TimeOfDay at {2, 29, 20813};
    ASSERT_EQ(wakeUp.Arm(at), WakeUpAlarm::Way::SystemdTimer);
    const QStringList started = Calls(m_buses.systemd, QStringLiteral("StartTransientUnit"));
    ASSERT_EQ(started.size(), 1);
    // The name holds this process's id and a running number, 1 for the first alarm. The id is what
    // lets a later run tell whether the timer's owner still exists.
    const QString unit =
        QStringLiteral("dawnfetch-wake-%1-1").arg(static_cast<long long>(::getpid()));
    // The whole call is compared, because a missing property would go unnoticed otherwise: without
    // WakeSystem the timer runs but leaves the computer asleep. RemainAfterElapse is false so that
    // the timer goes away once it has fired, and the accuracy is 1000000 microseconds, one second.
    // The service does nothing but run /bin/true, as the waking is the timer's work.
    EXPECT_EQ(started.front(),
        "'" + unit
            + ".timer', 'fail', "
              "[('Description', <'Dawnfetch: wake the computer for a download'>), "
              "('TimersCalendar', <[('OnCalendar', '2026-12-26 02:29:00')]>), "
              "('WakeSystem', <true>), ('RemainAfterElapse', <false>), "
              "('AccuracyUSec', <1000000>)], "
              "[('"
            + unit
            + ".service', [('Description', <'Dawnfetch: wake the computer for a download'>), "
              "('ExecStart', <[('/bin/true', [/bin/true], false)]>)])]");

    // Disarming stops the timer under the name it was started with, so the wake-up is gone before
    // its time comes.
    wakeUp.Disarm();
    EXPECT_EQ(Calls(m_buses.systemd, QStringLiteral("StopUnit")),
        QStringList {"'" + unit + ".timer', 'replace'"});
}

// Both versions are below 254: "v246" is read as 246 and "252.19-1~deb12u1" as 252. With the
// helper missing as well, Arm has no way left and says None.
TEST_F(NightBusTest, AnOlderUserManagerIsNotAskedAndTheHelperOrNothingStandsIn)
{
    for (const char *version : {"v246", "252.19-1~deb12u1"}) {
        SCOPED_TRACE(version);
        m_buses.systemd.Reset();
        m_buses.systemd.SetProperty(
            kManager, QStringLiteral("Version"), QString::fromLatin1(version));
        SystemdWakeTimer systemd(Session());
        WakeAlarmHelper missing("/nonexistent/dawnfetch-wake-alarm");
        DesktopWakeUp wakeUp(systemd, missing);
        EXPECT_EQ(wakeUp.Arm({2, 29, 20813}), WakeUpAlarm::Way::None);
        EXPECT_TRUE(Calls(m_buses.systemd, QStringLiteral("StartTransientUnit")).isEmpty());
        // An old manager isn't even asked for timers left by earlier runs: the version is looked
        // at before anything else.
        EXPECT_TRUE(Calls(m_buses.systemd, QStringLiteral("ListUnitsByPatterns")).isEmpty());
    }
}

TEST_F(NightBusTest, WithoutAUserManagerTheHelperWakesTheComputer)
{
    // Setting an alarm that wakes the computer needs a privilege, so for other users the test is
    // skipped and not failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "only a user with CAP_WAKE_ALARM can set an alarm timer";
    // No connection stands for a system without a user manager, so DesktopWakeUp has to go on to
    // the helper.
    SystemdWakeTimer systemd([] { return nullptr; });
    WakeAlarmHelper helper(DAWNFETCH_WAKE_ALARM_BUILT);
    DesktopWakeUp wakeUp(systemd, helper);
    // An hour ahead, so the alarm can't go off while the test runs. It is disarmed again below.
    const std::time_t inAnHour = std::time(nullptr) + 3600;
    std::tm local {};
    localtime_r(&inAnHour, &local);
    using namespace std::chrono;
    // The calendar date on this computer's clock, not the one in UTC. tm_year counts from 1900 and
    // tm_mon from 0, so 126 and 11 give December 2026.
    const year_month_day date {year {local.tm_year + 1900},
        month {static_cast<unsigned>(local.tm_mon + 1)},
        day {static_cast<unsigned>(local.tm_mday)}};
    // The date is turned into days since 1970 without regard to the time zone, which is what
    // TimeOfDay uses beside the local hour and minute.
    const LocalClock::TimeOfDay at {
        local.tm_hour, local.tm_min, sys_days {date}.time_since_epoch().count()};
    ASSERT_EQ(wakeUp.Arm(at), WakeUpAlarm::Way::Helper);
    EXPECT_TRUE(helper.IsArmed());
    wakeUp.Disarm();
    EXPECT_FALSE(helper.IsArmed());
}

// Three timers are listed: one of a process that has ended, one of a process that still runs, and
// one with a name of another kind. Just the first may be stopped.
TEST_F(NightBusTest, TimersThatEndedRunsLeftAreRemovedAndNoOthers)
{
    // A process that has ended, for a name no running program has.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const QString gone = QStringLiteral("dawnfetch-wake-%1-3.timer").arg(ended);
    // The parent of this test surely runs while the test does, and its id is not the test's own,
    // so the timer looks like that of another running copy of the program.
    const QString alive = QStringLiteral("dawnfetch-wake-%1-1.timer").arg(::getppid());
    m_buses.systemd.SetProperty(kManager, QStringLiteral("Version"), QStringLiteral("255"));
    // Makes the two units known to the mock, so that a StopUnit for one of them can be carried
    // out.
    for (const QString &unit : {gone, alive})
        m_buses.systemd.Call(
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMockUnit"), {unit});
    // The answer has ten fields for each unit, of which the name comes first. 'other.timer' is in
    // it although it does not fit the pattern that was asked for, so the class has to check the
    // names itself.
    m_buses.systemd.AddMethod(kManager, QStringLiteral("ListUnitsByPatterns"),
        QStringLiteral("asas"), QStringLiteral("a(ssssssouso)"),
        QStringLiteral("ret = [(u, 'Dawnfetch', 'loaded', 'active', 'waiting', '', "
                       "dbus.ObjectPath('/'), dbus.UInt32(0), '', dbus.ObjectPath('/')) "
                       "for u in ['%1', '%2', 'other.timer']]")
            .arg(gone, alive));
    SystemdWakeTimer systemd(Session());
    // The look at whether systemd can be used is also what clears the old timers away, so no alarm
    // needs to be armed here.
    EXPECT_TRUE(systemd.Usable());
    EXPECT_EQ(Calls(m_buses.systemd, QStringLiteral("ListUnitsByPatterns")),
        QStringList {"[], [dawnfetch-wake-*.timer]"});
    EXPECT_EQ(Calls(m_buses.systemd, QStringLiteral("StopUnit")),
        QStringList {"'" + gone + "', 'replace'"});
}

// A delay lock holds sleep back for a short time and does not forbid it. The watch must hold one
// such lock at most, report the signals in the order they came and let the lock go when told.
TEST_F(NightBusTest, LogindsDelayLockAndItsPrepareForSleep)
{
    LogindSleepWatch watch(System());
    ASSERT_TRUE(watch.HoldDelay());
    QList<Inhibitor> locks = ListInhibitors(m_buses.logind);
    ASSERT_EQ(locks.size(), 1);
    EXPECT_EQ(locks[0].what, QStringLiteral("sleep"));
    EXPECT_EQ(locks[0].mode, QStringLiteral("delay"));
    EXPECT_TRUE(watch.HoldDelay()) << "held already";
    // Holding again says true but takes no second lock; one that was forgotten would delay the
    // sleep even after ReleaseDelay.
    EXPECT_EQ(ListInhibitors(m_buses.logind).size(), 1);

    // True is sent before the computer sleeps, false after it has woken up.
    for (const bool sleeping : {true, false})
        m_buses.logind.EmitSignal(QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PrepareForSleep"), QStringLiteral("b"), {sleeping});
    std::vector<bool> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The signals arrive on their own time, so one call of TakeSignals may bring none, one or
    // both. They are collected until there are two, for at most five seconds, so a lost signal
    // fails the test and doesn't hang it.
    while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        for (const bool signal : watch.TakeSignals())
            seen.push_back(signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, (std::vector<bool> {true, false}));

    watch.ReleaseDelay();
    const auto released = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // logind may notice the release a little later, so the list is polled, again for at most five
    // seconds.
    while (!ListInhibitors(m_buses.logind).isEmpty() && std::chrono::steady_clock::now() < released)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ListInhibitors(m_buses.logind).isEmpty());
}

// The countdown's host that shows nothing.
class SilentCountdown final : public PutAwayHost
{
public:
    void ShowCountdown(WhenDone, int, const std::string &) override { }
    void EndCountdown() override { }
};

TEST_F(NightBusTest, LogindSuspendsOrPowersOffWhereItSaysYesAndIsNotAskedOtherwise)
{
    // "can" is the answer logind gives to CanSuspend or CanPowerOff, and "call" the method that
    // must follow; a null call means that neither may be called. "challenge" means that a password
    // would be asked for, and it is handled like "no".
    const struct
    {
        const char *name;
        WhenDone action;
        const char *can; // nullptr: the template's "yes"
        const char *call;
        const char *line;
    } cases[] = {
        {"suspend", WhenDone::Suspend, nullptr, "Suspend", "Suspending the computer"},
        {"power off", WhenDone::PowerOff, nullptr, "PowerOff", "Powering off the computer"},
        {"CanSuspend says no", WhenDone::Suspend, "no", nullptr,
            "Could not suspend the computer: the system does not allow it"},
        {"CanPowerOff wants a password", WhenDone::PowerOff, "challenge", nullptr,
            "Could not power off the computer: the system does not allow it"},
    };
    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    for (const auto &[name, action, can, call, line] : cases) {
        SCOPED_TRACE(name);
        // Takes away the changed answer of the case before, so a null "can" finds the template's
        // own "yes" again.
        m_buses.logind.Reset();
        const QString canMethod = action == WhenDone::PowerOff ? QStringLiteral("CanPowerOff")
                                                               : QStringLiteral("CanSuspend");
        if (can)
            m_buses.logind.AddMethod(manager, canMethod, QString(), QStringLiteral("s"),
                QStringLiteral("ret = '%1'").arg(QLatin1String(can)));
        ReportList report;
        LogindPower power(System());
        SilentCountdown host;
        FakeClock clock;
        PutAway putAway(report, &power, host, clock);
        putAway.Begin(action);
        // The fake clock jumps over the whole countdown, so the next tick finds it finished and
        // acts.
        clock.Advance(PutAway::kCountdown);
        putAway.OnTick();
        // The permission is asked for exactly once, in the refused cases as well as in the allowed
        // ones.
        EXPECT_EQ(Calls(m_buses.logind, canMethod).size(), 1);
        EXPECT_EQ(report.Lines().back(), line);
        // Both methods are looked at in each case, so suspending where powering off was wanted
        // would be caught too.
        for (const QString &method : {QStringLiteral("Suspend"), QStringLiteral("PowerOff")}) {
            const QStringList calls = Calls(m_buses.logind, method);
            if (call && method == QLatin1String(call))
                EXPECT_EQ(calls, QStringList {"false"}) << "never interactive";
            else
                EXPECT_TRUE(calls.isEmpty()) << method.toStdString();
        }
    }
}

// NetworkManager's global state as its mock sets it, with the StateChanged signal.
void SetNetworkState(BusMock &networkManager, std::uint32_t state)
{
    // The value is wrapped as an unsigned 32-bit number, because D-Bus keeps signed and unsigned
    // types apart and the state is an unsigned one.
    networkManager.Call(QStringLiteral("org.freedesktop.DBus.Mock"),
        QStringLiteral("SetGlobalConnectionState"), {QVariant::fromValue(state)});
}

// The line is drawn between 40 and 50: the local network is enough, since the server may be on it
// and full access to the internet is not needed.
TEST_F(NightBusTest, NetworkManagerIsOnlineFromTheLocalNetworkUp)
{
    const struct
    {
        std::uint32_t state;
        bool online;
    } cases[] = {
        {20, false}, // disconnected
        {40, false}, // connecting
        {50, true}, // local network only: a server there answers
        {60, true}, // site
        {70, true}, // global
    };
    NetworkManagerMonitor network(System());
    for (const auto &[state, online] : cases) {
        SCOPED_TRACE(state);
        SetNetworkState(m_buses.networkManager, state);
        // A new watch for each state, so this checks what a watch says from its first look,
        // without waiting for a signal.
        const std::unique_ptr<NetworkMonitor::Watch> watch = network.Open();
        ASSERT_TRUE(watch);
        EXPECT_EQ(watch->Online(), online);
    }
    // Where NetworkManager is not on the bus, it says nothing.
    const std::unique_ptr<NetworkMonitor::Watch> none = NetworkManagerMonitor(Session()).Open();
    // No watch, or a watch without an answer, are both accepted. The second test is on the
    // optional itself, so a watch that claimed to be offline would fail: unknown and offline are
    // different answers.
    EXPECT_TRUE(!none || !none->Online());
}

TEST_F(NightBusTest, TheWaitForTheNetworkEndsAtOnceWhenItComesUp)
{
    // Disconnected before the wait begins; otherwise WaitForNetwork would find the network up and
    // have nothing to wait for.
    SetNetworkState(m_buses.networkManager, 20);
    MemorySettingsStore settings;
    FakeRemoteAccess dialUp;
    NetworkManagerMonitor network(System());
    WorkerEnvironment environment {settings, dialUp, {}, {}, &network};
    // Asked again only every minute: only the signal can end the wait soon.
    environment.timings.networkCheck = std::chrono::minutes(1);
    CNimbDoc job;
    job.m_strFileName = "f.zip";
    job.m_strHost = "alpha";
    ReportList report;

    std::atomic<bool> waiting = false;
    // WaitForNetwork blocks its caller, so another thread has to bring the network up. It first
    // waits until the job says it is waiting, for at most ten seconds, so that the change can't
    // come too early.
    std::thread connect([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!job.m_bWaitingForNetwork && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        waiting = job.m_bWaitingForNetwork == 1;
        // Leaves the wait time to settle, so that its end is due to the signal and not to a first
        // look at the state.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SetNetworkState(m_buses.networkManager, 70);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitForNetwork(job, report, environment));
    const auto waited = std::chrono::steady_clock::now() - started;
    // The thread has to be finished before "waiting" is read, and before the local variables it
    // refers to go away.
    connect.join();
    EXPECT_TRUE(waiting);
    // Far below the minute between two checks, so a wait that missed the signal and asked again
    // later would be too slow.
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(report.Lines(),
        std::vector<std::string> {"f.zip from alpha: the network is not connected. Waiting for "
                                  "it, at most 30 minutes"});
    // The flag must be cleared at the end, or the job would go on looking as if it were waiting.
    EXPECT_EQ(job.m_bWaitingForNetwork, 0);
}

TEST_F(NightBusTest, NetworkManagersMeteredIsReadAsItSaysIt)
{
    // The template's manager has no Metered of its own.
    QDBusMessage add =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperty"));
    // The value is wrapped twice: the mock's AddProperty takes a variant, and the unsigned number
    // goes inside it. A bare number would be sent with another signature.
    add << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Metered")
        << QVariant::fromValue(QDBusVariant(QVariant::fromValue(0U)));
    ASSERT_NE(m_buses.system.Connection().call(add).type(), QDBusMessage::ErrorMessage);
    NetworkManagerMetered metered(System());
    // The five values must come back unchanged: what they mean for a download is decided
    // elsewhere, not by the reader.
    for (const std::uint32_t value : {0U, 1U, 2U, 3U, 4U}) {
        SCOPED_TRACE(value);
        m_buses.networkManager.Call(QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("SetProperty"),
            {QStringLiteral("/org/freedesktop/NetworkManager"),
                QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("Metered"),
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)))});
        EXPECT_EQ(metered.Metered(), value);
    }
    // Where NetworkManager is not on the bus, it says nothing.
    EXPECT_EQ(NetworkManagerMetered(Session()).Metered(), std::nullopt);
}

TEST_F(NightBusTest, LogindsIdleHintOfTheCallersSessionIsRead)
{
    // logind gives the caller's session for "auto"; the mock names its object so.
    const QString session = QStringLiteral("/org/freedesktop/login1/session/auto");
    // Made before the session exists, and asked again afterwards with the same object: an early
    // "unknown" must not stick.
    LogindSessionIdle idle(System());
    EXPECT_EQ(idle.Idle(), std::nullopt) << "no session yet";
    m_buses.logind.Call(QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"),
        {QStringLiteral("auto"), QStringLiteral("seat0"), QVariant::fromValue(1000U),
            QStringLiteral("user"), true});
    // An answer of false, as opposed to no answer at all: the session is there now and is not
    // idle.
    EXPECT_EQ(idle.Idle(), false);
    for (const bool hint : {true, false}) {
        // The message is made by hand because it has to go to the session's object, while the
        // mock's own calls in this file go to its main object. UpdateProperties changes IdleHint
        // there as logind would.
        QDBusMessage update =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), session,
                QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("UpdateProperties"));
        update << QStringLiteral("org.freedesktop.login1.Session")
               << QVariantMap {{QStringLiteral("IdleHint"), hint}};
        ASSERT_NE(m_buses.system.Connection().call(update).type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(idle.Idle(), hint);
    }
    // The session bus has no logind, which again gives no answer and not "false".
    EXPECT_EQ(LogindSessionIdle(Session()).Idle(), std::nullopt);
}

namespace {

class UtcZone final : public LocalZone
{
public:
    // With no offset the local time is the same as UTC, so the results don't depend on the zone of
    // the computer running the tests.
    std::int64_t OffsetSeconds(std::int64_t) const override { return 0; }
};

// The list's night over the real readers of NetworkManager's Metered and logind's IdleHint.
struct KeptList
{
    // Both readers get the same way to open the bus, but each opens its connection for itself.
    explicit KeptList(const SessionSleepInhibitor::OpenBus &system)
        : metered(system)
        , idle(system)
    { }

    std::vector<std::string> events;
    CNimbDoc job;
    RecordingHost host {events};
    MemorySettingsStore settings;
    FakeWorkerStarter workers {events};
    FakeClock clock;
    UtcZone zone;
    NetworkManagerMetered metered;
    LogindSessionIdle idle;
    std::atomic<std::uint64_t> rate {0};
    std::unique_ptr<NightKeeper> keeper;
    // The runner asks the keeper through this hook whether an entry may load, while the keeper
    // needs the runner to be made. So the hook looks the keeper up when it is called, and
    // MakeKeeper has to come before the first tick. The hook also holds a pointer to this object,
    // which therefore must not be moved.
    DownloadListRunner list {job, host, host, workers, clock,
        ListScheduling {settings, host.remoteAccess}, nullptr,
        DownloadListHooks {
            .mayLoad = [this](const ListEntry &entry) { return keeper->MayLoad(entry); }}};

    void MakeKeeper()
    {
        // The keeper gets the two real readers, no way to wake the computer, and the address of
        // rate, where it leaves the speed limit for a test to read.
        keeper = std::make_unique<NightKeeper>(list, job, host, clock,
            NightKeeper::Services {zone, &metered, &idle, NoWakeUp(), nullptr, &rate});
    }
    void Tick(std::chrono::seconds after = std::chrono::seconds(1))
    {
        // The keeper goes before the list, so the list acts in the same tick on what the keeper
        // has just decided.
        clock.Advance(after);
        keeper->OnTick();
        list.OnTick();
    }
};

} // namespace

TEST_F(NightBusTest, TheWindowsDownloadWaitsWhileNetworkManagerSaysMeteredAndGoesOnOtherwise)
{
    const QString manager = QStringLiteral("/org/freedesktop/NetworkManager");
    QDBusMessage add =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.NetworkManager"), manager,
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddProperty"));
    // Starts with 2, a value that doesn't hold a download back. The template has no such property,
    // and setMetered can just change one that exists.
    add << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Metered")
        << QVariant::fromValue(QDBusVariant(QVariant::fromValue(2U)));
    ASSERT_NE(m_buses.system.Connection().call(add).type(), QDBusMessage::ErrorMessage);
    const auto setMetered = [this, &manager](std::uint32_t value) {
        m_buses.networkManager.Call(QStringLiteral("org.freedesktop.DBus.Mock"),
            QStringLiteral("SetProperty"),
            {manager, QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("Metered"),
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)))});
    };
    const struct
    {
        std::uint32_t metered;
        bool waits;
    } cases[] = {{1, true}, {3, true}, {2, false}, {4, false}, {0, false}};
    // The values 1 and 3 hold the download back, 2 and 4 let it go on, and so does 0: not knowing
    // is no reason to wait.
    for (const auto &[value, waits] : cases) {
        SCOPED_TRACE(value);
        // Each case begins unmetered, with a new list, so its download is running before the value
        // changes. That is checked below, since a download that had not started would look like
        // one that waits.
        setMetered(2);
        KeptList kept(System());
        kept.MakeKeeper();
        kept.list.AddAfterPrevious({"http://alpha/a.zip"});
        kept.Tick();
        ASSERT_EQ(kept.job.m_bRunning, 1);
        setMetered(value);
        // The first tick sees the new value. The second comes five seconds later, so that a change
        // which has to last for a while counts by then.
        kept.Tick();
        kept.Tick(std::chrono::seconds(5));
        EXPECT_EQ(kept.job.m_bRunning, waits ? 0 : 1);
        const std::size_t said = std::count(kept.events.begin(), kept.events.end(),
            std::string("line: Waiting: the connection is metered"));
        // The line is said once when the wait begins and is not repeated with each tick.
        EXPECT_EQ(said, waits ? 1u : 0u);
        if (!waits)
            continue;
        // No longer metered, for long enough: it goes on, its retries whole.
        setMetered(2);
        kept.Tick();
        kept.Tick(std::chrono::seconds(5));
        kept.Tick();
        EXPECT_EQ(kept.job.m_bRunning, 1);
        // Stopping for the metered connection is not a failed attempt, so none of the three
        // retries may be used up.
        EXPECT_EQ(kept.list.List().entries[0].retriesLeft, 3);
    }
    setMetered(2);
}

TEST_F(NightBusTest, TheWindowsNightRateHoldsWhileLogindSaysTheSessionIsIdle)
{
    // The reader asks about the session "auto", so the mock has to have one of that name before
    // the first tick.
    m_buses.logind.Call(QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"),
        {QStringLiteral("auto"), QStringLiteral("seat0"), QVariant::fromValue(1000U),
            QStringLiteral("user"), true});
    const QString session = QStringLiteral("/org/freedesktop/login1/session/auto");
    KeptList kept(System());
    kept.MakeKeeper();
    // Two limits in bytes a second: 500 KiB, which the loop expects while the session is idle, and
    // 100 KiB, expected while it is in use.
    kept.keeper->SetRates({500 * 1024, 100 * 1024}, true);
    // "Now" with a stop at 11 PM, an hour after the clock's 10 PM: inside the night.
    kept.list.SetNight({std::nullopt, ClockTime {23, 0}, WhenDone::Nothing});
    kept.keeper->Arm();
    // Idle first, then in use: the limit has to be 512000 and then fall to 102400 within one tick,
    // while the night goes on. So the hint is read anew and not just when the night begins.
    for (const auto &[hint, rate] : {std::pair {true, 500u * 1024}, {false, 100u * 1024}}) {
        SCOPED_TRACE(hint);
        QDBusMessage update =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), session,
                QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("UpdateProperties"));
        update << QStringLiteral("org.freedesktop.login1.Session")
               << QVariantMap {{QStringLiteral("IdleHint"), hint}};
        ASSERT_NE(m_buses.system.Connection().call(update).type(), QDBusMessage::ErrorMessage);
        kept.Tick();
        EXPECT_EQ(kept.rate.load(), rate);
    }
}

// These two functions work on text alone, so the test needs neither the buses nor the fixture.
TEST(SystemdWakeTimerText, VersionsAndCalendarTimes)
{
    // A leading "v" is skipped and the number ends at the first character that is no digit:
    // "254.5-1" gives 254. Text without a number in front gives no version, which must not be
    // mistaken for version 0.
    EXPECT_EQ(SystemdWakeTimer::VersionNumber("v246"), 246);
    EXPECT_EQ(SystemdWakeTimer::VersionNumber("254.5-1"), 254);
    EXPECT_EQ(SystemdWakeTimer::VersionNumber("252.19-1~deb12u1"), 252);
    EXPECT_EQ(SystemdWakeTimer::VersionNumber(""), std::nullopt);
    EXPECT_EQ(SystemdWakeTimer::VersionNumber("unknown"), std::nullopt);
    // Day 20813 is 26 December 2026 and day 0 is 1 January 1970. Hour, minute, month and day are
    // filled up to two digits, so 23 and 5 become 23:05, and the seconds are zero.
    EXPECT_EQ(SystemdWakeTimer::CalendarText({2, 29, 20813}), "2026-12-26 02:29:00");
    EXPECT_EQ(SystemdWakeTimer::CalendarText({23, 5, 0}), "1970-01-01 23:05:00");
}

} // namespace
