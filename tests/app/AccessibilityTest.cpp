// What a screen reader hears of the scheduling form: the bytes display's caption as its name and
// the count as its text, told at each change; AM and PM as the radio buttons they are. Read
// through the toolkit's accessibility interfaces and, as a screen reader reads them, over AT-SPI:
// CTest runs this on an X server of its own with the accessibility bus up
// (tests/with-at-spi.sh).

#include "app/DownloadListWindow.h"
#include "app/LastNightWindow.h"
#include "res/ResourceIds.h"
#include "res/ValueLabel.h"
#include "schedule/DownloadListRunner.h"
#include "schedule/NightLog.h"
#include "tests/app/FormFixture.h"

#include <QAccessible>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

namespace {

// The text-change notices assistive technology is sent, as (object, new text), while recording.
std::vector<std::pair<QObject *, QString>> g_textUpdates;
QAccessible::UpdateHandler g_bridgeHandler = nullptr;

void RecordUpdate(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::TextUpdated)
        g_textUpdates.emplace_back(
            event->object(), static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted());
    if (g_bridgeHandler)
        g_bridgeHandler(event);
}

QString WholeText(QAccessibleInterface &accessible)
{
    QAccessibleTextInterface *text = accessible.textInterface();
    return text ? text->text(0, text->characterCount()) : QStringLiteral("(no text)");
}

// The reply of dbus-send run with `arguments`, as it prints it, while this program's event loop
// goes on (the program itself answers on the accessibility bus); empty when there is none.
QString DbusSend(const QStringList &arguments)
{
    QProcess process;
    process.start(
        QStringLiteral("dbus-send"), QStringList {QStringLiteral("--print-reply")} + arguments);
    if (!process.waitForStarted()
        || !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000)
        || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The values of one type ("string", "uint32") in a reply of dbus-send.
QStringList ValuesIn(const QString &reply, const QString &type)
{
    QStringList values;
    const QRegularExpression value(type + QStringLiteral(" \"?([^\"\n]*)\"?"));
    for (const auto &match : value.globalMatch(reply))
        values << match.captured(1);
    return values;
}

// A screen reader's view of this program: the objects it shows on the accessibility bus.
class AtSpiReader
{
public:
    AtSpiReader()
    {
        const QStringList address = ValuesIn(
            DbusSend({QStringLiteral("--session"), QStringLiteral("--dest=org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress")}),
            QStringLiteral("string"));
        if (address.isEmpty())
            return;
        m_address = QStringLiteral("--bus=") + address.front();
        // This program's connection to the bus is the one of its process.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QStringList names = ValuesIn(
            Ask(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.ListNames")),
            QStringLiteral("string"));
        for (const QString &name : names) {
            const QStringList owner = ValuesIn(
                Ask(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus."
                                   "GetConnectionUnixProcessID"),
                    {QStringLiteral("string:") + name}),
                QStringLiteral("uint32"));
            if (name.startsWith(QLatin1Char(':')) && owner == QStringList {pid})
                m_program = name;
        }
    }

    bool Reached() const { return !m_program.isEmpty(); }

    QString Name(QObject *object) const
    {
        return First(AskObject(object, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
            {QStringLiteral("string:org.a11y.atspi.Accessible"), QStringLiteral("string:Name")}));
    }
    // The name of an object that has no QObject of its own, such as a row of a list.
    QString Name(QAccessibleInterface *accessible) const
    {
        return First(AskPath(accessible, QStringLiteral("org.freedesktop.DBus.Properties.Get"),
            {QStringLiteral("string:org.a11y.atspi.Accessible"), QStringLiteral("string:Name")}));
    }
    QString Text(QObject *object) const
    {
        return First(AskObject(object, QStringLiteral("org.a11y.atspi.Text.GetText"),
            {QStringLiteral("int32:0"), QStringLiteral("int32:-1")}));
    }
    QString RoleName(QObject *object) const
    {
        return First(AskObject(object, QStringLiteral("org.a11y.atspi.Accessible.GetRoleName")));
    }

private:
    static QString First(const QString &reply)
    {
        const QStringList strings = ValuesIn(reply, QStringLiteral("string"));
        return strings.isEmpty() ? QStringLiteral("(no answer)") : strings.front();
    }

    QString Ask(const QString &destination, const QString &path, const QString &method,
        const QStringList &arguments = {}) const
    {
        return DbusSend(
            QStringList {m_address, QStringLiteral("--dest=") + destination, path, method}
            + arguments);
    }

    QString AskObject(
        QObject *object, const QString &method, const QStringList &arguments = {}) const
    {
        return AskPath(QAccessible::queryAccessibleInterface(object), method, arguments);
    }
    QString AskPath(QAccessibleInterface *accessible, const QString &method,
        const QStringList &arguments = {}) const
    {
        const QString path = QStringLiteral("/org/a11y/atspi/accessible/")
            + QString::number(QAccessible::uniqueId(accessible));
        return Ask(m_program, path, method, arguments);
    }

    QString m_address;
    QString m_program;
};

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Nothing tells assistive technology anything until its bus is there.
        QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(),
            "no accessibility bus: run this under tests/with-at-spi.sh on an X display", 10000);
        g_bridgeHandler = QAccessible::installUpdateHandler(&RecordUpdate);
    }

    void theBytesDisplayIsNamedByItsCaptionAndReadsItsCount()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        view.OnInitialUpdate();
        auto &bytes = view.Controls().Control<ValueLabel>(kIdcBytes);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&bytes);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name),
            QStringLiteral("Bytes received for current download"));
        QCOMPARE(WholeText(*accessible), QStringLiteral("0"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("0"));

        g_textUpdates.clear();
        fixture.doc.m_nBytesReceived = 1234567;
        view.OnUpdate();
        QCOMPARE(WholeText(*accessible), QStringLiteral("1,234,567"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("1,234,567"));
        QCOMPARE(accessible->text(QAccessible::Name),
            QStringLiteral("Bytes received for current download"));
        QCOMPARE(g_textUpdates.size(), 1u);
        QCOMPARE(g_textUpdates.front().first, &bytes);
        QCOMPARE(g_textUpdates.front().second, QStringLiteral("1,234,567"));

        // An unchanged count tells nothing new.
        view.OnUpdate();
        QCOMPARE(g_textUpdates.size(), 1u);
        QCOMPARE(accessible->textInterface()->text(2, 5), QStringLiteral("234"));
    }

    void amAndPmAreRadioButtonsOfOneChoice()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        view.OnInitialUpdate();
        QAccessibleInterface *am =
            QAccessible::queryAccessibleInterface(&view.Controls().Control<QRadioButton>(kIdcAm));
        QAccessibleInterface *pm =
            QAccessible::queryAccessibleInterface(&view.Controls().Control<QRadioButton>(kIdcPm));
        QCOMPARE(am->role(), QAccessible::RadioButton);
        QCOMPARE(pm->role(), QAccessible::RadioButton);
        QCOMPARE(am->text(QAccessible::Name), QStringLiteral("AM"));
        QVERIFY(am->state().checked);
        QVERIFY(!pm->state().checked);

        // Choosing PM clears AM; the form can still have none chosen.
        view.Controls().Control<QRadioButton>(kIdcPm).click();
        QVERIFY(pm->state().checked);
        QVERIFY(!am->state().checked);
        QVERIFY(view.UpdateData(true));
        QCOMPARE(view.Values().m_nAmPm, 1);
    }

    void aScreenReaderHearsTheCountAndTheRadioButtonsOverAtSpi()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        view.OnInitialUpdate();
        fixture.doc.m_nBytesReceived = 1234567;
        view.OnUpdate();
        AtSpiReader reader;
        QVERIFY2(reader.Reached(), "this program is not on the accessibility bus");
        auto &bytes = view.Controls().Control<ValueLabel>(kIdcBytes);
        QCOMPARE(reader.Name(&bytes), QStringLiteral("Bytes received for current download"));
        QCOMPARE(reader.Text(&bytes), QStringLiteral("1,234,567"));
        QCOMPARE(reader.RoleName(&view.Controls().Control<QRadioButton>(kIdcAm)),
            QStringLiteral("radio button"));
        QCOMPARE(reader.RoleName(&view.Controls().Control<QRadioButton>(kIdcPm)),
            QStringLiteral("radio button"));
    }

    void aScreenReaderHearsTheDownloadListsRowsAndCommandsOverAtSpi()
    {
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        view.OnInitialUpdate();
        view.List().StopList();
        view.List().AddAfterPrevious({"http://alpha/a.zip", "http://beta/b.zip"});
        view.OnOpenDownloadList();
        DownloadListWindow &window = *view.ListWindow();
        AtSpiReader reader;
        QVERIFY2(reader.Reached(), "this program is not on the accessibility bus");
        auto &rows = window.Controls().Control<QTableView>(kIdcListRows);
        QCOMPARE(reader.Name(&rows), QStringLiteral("Downloads, in the order they run"));
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&rows);
        QVERIFY(table && table->tableInterface() && table->tableInterface()->rowCount() == 2);
        // A row's first cell says the whole row; the others their column.
        QCOMPARE(reader.Name(table->tableInterface()->cellAt(1, 0)),
            QStringLiteral("b.zip from beta, starts after the one before, 3 retries, waiting"));
        QCOMPARE(reader.Name(table->tableInterface()->cellAt(1, 1)), QStringLiteral("beta"));
        QCOMPARE(reader.Name(&window.Controls().Control<QPushButton>(kIdcListStart)),
            QStringLiteral("Start List"));
        QCOMPARE(reader.RoleName(&window.Controls().Control<QPushButton>(kIdcListStart)),
            QStringLiteral("push button"));
    }

    void aScreenReaderHearsTheLastNightOverAtSpi()
    {
        FormFixture fixture;
        FormServices services = fixture.Services();
        services.nightsFolder = fixture.home.File("nights");
        CDownView view(services);
        view.show();
        view.OnInitialUpdate();
        QVERIFY(NightLog(services.nightsFolder)
                    .Write(20822, "Ended at 6:12 AM\nOvernight: 1 of 1 download done, 1.0 kB\n"));
        view.OnOpenLastNight();
        AtSpiReader reader;
        QVERIFY2(reader.Reached(), "this program is not on the accessibility bus");
        auto &text = view.LastNight()->Controls().Control<QPlainTextEdit>(kIdcLastNightText);
        QCOMPARE(reader.Name(&text), QStringLiteral("Last Night"));
        // Its first line over the bus (the reader keeps one), the whole text from the bridge.
        QCOMPARE(reader.Text(&text), QStringLiteral("2027-01-04"));
        QCOMPARE(WholeText(*QAccessible::queryAccessibleInterface(&text)),
            QStringLiteral(
                "2027-01-04\n\nEnded at 6:12 AM\nOvernight: 1 of 1 download done, 1.0 kB\n"));
        QCOMPARE(reader.Name(&view.LastNight()->Controls().Control<QPushButton>(kIdOk)),
            QStringLiteral("OK"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
