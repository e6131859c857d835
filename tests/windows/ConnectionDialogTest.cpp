// The Internet connection dialog over the scripted phone book: the enumeration and its one
// growth, the preselection, where the credentials come from, the check box, the focus and
// selection handlers, the error messages, OK's writes and Cancel.

#include "res/ResourceIds.h"
#include "settings/windows/CConnectionDlg.h"
#include "tests/app/FakeMessageBoxes.h"
#include "tests/support/ScriptedRemoteAccess.h"
#include "tests/windows/RecordingSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The second message after a failed enumeration. It is compared character by character, line
// breaks included, so this text and the dialog's must be changed together.
constexpr const char *kRecommendDirect =
    "An error occured while retrieving your dial-up properties.\r\r\n"
    "We recommend that you click on \"direct connection\" check box.";

// The scripted phone book, counting the calls; it may keep asking for more room.
class CountingPhoneBook final : public RemoteAccess
{
public:
    // bufferBytes goes both ways: the caller offers a size, and a phone book that needs more
    // writes the required size back. names and count are left alone on the two early returns.
    std::uint32_t EnumEntries(
        std::vector<std::string> &names, std::uint32_t &bufferBytes, std::uint32_t &count) override
    {
        ++enumerations;
        // The size is noted before anything below can change it, because bufferBytes is a
        // reference and would otherwise show the size asked for and not the one offered.
        offered.push_back(bufferBytes);
        // Each call asks for one record more than was offered, so no growth is ever enough. A
        // caller that looped until it fitted would not end; the counter shows how often it tried.
        if (alwaysTooSmall) {
            bufferBytes += kRasEntryNameBytes;
            return kRasErrorBufferTooSmall;
        }
        if (enumResult != kRasSuccess)
            return enumResult;
        return script.EnumEntries(names, bufferBytes, count);
    }
    std::uint32_t GetEntryDialParams(RasDialParams &params, bool &passwordSaved) override
    {
        // The name is noted before the call is passed on, since params is also where the answer is
        // written.
        asked.push_back(params.entryName);
        return script.GetEntryDialParams(params, passwordSaved);
    }
    // From here on the calls go straight to the script. No count is kept because the tests below
    // look only at the enumerations and the reads of dial parameters.
    std::uint32_t EnumConnections(std::uint32_t &count) override
    {
        return script.EnumConnections(count);
    }
    std::uint32_t Dial(const RasDialParams &params, RasConnHandle &handle,
        const std::function<bool()> &abandon) override
    {
        return script.Dial(params, handle, abandon);
    }
    std::uint32_t GetErrorString(std::uint32_t code, std::string &text) override
    {
        return script.GetErrorString(code, text);
    }
    void HangUp(RasConnHandle handle) override { script.HangUp(handle); }

    ScriptedRemoteAccess script;
    bool alwaysTooSmall = false;
    std::uint32_t enumResult = kRasSuccess;
    int enumerations = 0;
    std::vector<std::uint32_t> offered;
    std::vector<std::string> asked; // the entries whose dial parameters were read
};

// Holds all that the dialog is given together with the dialog itself. A test fills the settings
// and the phone book first and then calls Open, because the dialog reads them while it opens.
struct ConnectionFixture
{
    ConnectionFixture()
    {
        // The phone book and the settings hold different names and passwords, so the text in a box
        // tells which of the two it came from.
        phoneBook.script.storedParams = {"", "book-user", "book-secret"};
        settings.Put("UserName", "stored-user");
        // Put and PutProtected prepare the store without being listed in writes, so that list
        // shows only what the dialog itself stored.
        settings.PutProtected("Password", "stored-secret");
    }

    CConnectionDlg &Open()
    {
        // The callback stands in for the look at the network and counts how often it is asked. It
        // reaches looksDirect through the fixture, so the fixture must stay where it is while the
        // dialog lives.
        dialog = std::make_unique<CConnectionDlg>(settings, phoneBook, messages, nullptr, [this] {
            ++looksDirectAsked;
            return looksDirect;
        });
        dialog->show();
        return *dialog;
    }

    // This and the accessors below go through the dialog pointer, which is null until Open has
    // been called.
    QListWidget &List() const { return *dialog->m_listEntries; }
    QLineEdit &UserName() const { return dialog->Controls().Control<QLineEdit>(kIdcUserName); }
    QLineEdit &Password() const { return dialog->Controls().Control<QLineEdit>(kIdcPassword); }
    QCheckBox &Direct() const
    {
        return dialog->Controls().Control<QCheckBox>(kIdcDirectConnection);
    }
    QStringList Names() const
    {
        QStringList names;
        for (int row = 0; row < List().count(); ++row)
            names << List().item(row)->text();
        return names;
    }
    // Gives the row of the first selected entry, or -1 without one. The selection is asked and not
    // the current row, because Qt keeps the current row when a selection is cleared.
    int Selected() const
    {
        const auto selected = List().selectedItems();
        return selected.isEmpty() ? -1 : List().row(selected.first());
    }

    RecordingSettings settings;
    CountingPhoneBook phoneBook;
    FakeMessageBoxes messages;
    // What the check of a first run says: the computer is online by itself.
    bool looksDirect = false;
    int looksDirectAsked = 0;
    // Declared last and so destroyed first, while the settings, the phone book and the messages
    // handed to it still exist.
    std::unique_ptr<CConnectionDlg> dialog;
};

std::vector<std::string> ToStd(const QStringList &list)
{
    std::vector<std::string> result;
    for (const QString &text : list)
        result.push_back(text.toStdString());
    return result;
}

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for the
// test it is named after. Each test builds its own fixture, so no stored key, call count or
// message passes from one to another.
class ConnectionDialogTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows follow one rule: the stored credentials belong to the stored entry alone. If that
    // entry is in the list it is selected with them; otherwise the first entry is selected with
    // what the phone book holds for it. With no entries nothing is selected and both boxes stay
    // empty.
    void theDialogOpensOnTheStoredOrTheFirstEntry_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::newRow("an empty phone book") << QStringList {} << "Home ISP" << -1 << ""
                                             << "";
        QTest::newRow("first opening: the first entry, the phone book's credentials")
            << QStringList {"Home ISP", "Work"} << "" << 0 << "book-user"
            << "book-secret";
        QTest::newRow("the stored entry, the stored credentials")
            << QStringList {"Home ISP", "Work"} << "Work" << 1 << "stored-user"
            << "stored-secret";
        QTest::newRow("a stored entry that is gone: the first, the phone book's")
            << QStringList {"Home ISP", "Work"} << "Old ISP" << 0 << "book-user"
            << "book-secret";
        // Both names differ only in the case of one letter. A comparison that ignored case would
        // stop at row 0 and fetch the wrong entry.
        QTest::newRow("names match exactly")
            << QStringList {"work", "Work"} << "Work" << 1 << "stored-user"
            << "stored-secret";
    }

    void theDialogOpensOnTheStoredOrTheFirstEntry()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, connection);
        QFETCH(int, selected);
        QFETCH(QString, userName);
        QFETCH(QString, password);
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = ToStd(entries);
        // The constructor has already stored a user name and a password, so the name of the stored
        // connection alone decides whether they are used.
        fixture.settings.Put("Connection", connection.toStdString());
        CConnectionDlg &dialog = fixture.Open();
        QCOMPARE(
            dialog.windowTitle(), QStringLiteral("Please choose a default Internet connection"));
        QCOMPARE(fixture.Names(), entries);
        QCOMPARE(fixture.Selected(), selected);
        QCOMPARE(fixture.UserName().text(), userName);
        QCOMPARE(fixture.Password().text(), password);
        QCOMPARE(fixture.Password().echoMode(), QLineEdit::Password);
        QVERIFY(fixture.messages.shown.empty());
        // This asks the dialog for its own focus widget, which is known even when the window is
        // not the active one, so the test need not wait for activation.
        QCOMPARE(dialog.focusWidget(), fixture.dialog->m_listEntries);
        // The entry's parameters were read once, for the entry selected.
        const std::vector<std::string> asked = selected < 0
            ? std::vector<std::string> {}
            : std::vector<std::string> {entries.at(selected).toStdString()};
        QCOMPARE(fixture.phoneBook.asked, asked);
        // Opening the dialog only reads. Preselecting the first entry must not store it before OK
        // is pressed.
        QVERIFY(fixture.settings.writes.isEmpty());
    }

    // An exact "YES" means dialling and clears the box, and any other text ticks it, "yes" in
    // small letters included. Only an empty value, as on a first run, lets the look at the network
    // decide.
    void theCheckBoxShowsTheStoredSwitch_data()
    {
        QTest::addColumn<QString>("isDialUp");
        QTest::addColumn<bool>("looksDirect");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("NO") << "NO" << false << true;
        QTest::newRow("YES, though online by itself") << "YES" << true << false;
        QTest::newRow("empty, not online by itself") << "" << false << false;
        QTest::newRow("empty, online by itself") << "" << true << true;
        QTest::newRow("any other text") << "yes" << false << true;
    }

    void theCheckBoxShowsTheStoredSwitch()
    {
        QFETCH(QString, isDialUp);
        QFETCH(bool, looksDirect);
        QFETCH(bool, ticked);
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP"};
        fixture.settings.Put("isDialUp", isDialUp.toStdString());
        // The answer is set in every row, also in those with a stored value. The YES row sets it
        // to true to show that the stored value wins.
        fixture.looksDirect = looksDirect;
        CConnectionDlg &dialog = fixture.Open();
        QCOMPARE(fixture.Direct().isChecked(), ticked);
        // The focus arriving at the list puts the same state into the box.
        dialog.OnSetFocusEntries();
        QCOMPARE(fixture.Direct().isChecked(), ticked);
        // The computer is looked at on a first run alone, once.
        QCOMPARE(fixture.looksDirectAsked, isDialUp.isEmpty() ? 1 : 0);
    }

    void aFirstRunOnlineByItselfStoresADirectConnectionUnlessTheUserClearsTheBox()
    {
        // Each pass has its own fixture, because pressing OK stores a value and the second pass
        // would no longer be a first run.
        for (const bool cleared : {false, true}) {
            ConnectionFixture fixture;
            fixture.phoneBook.script.entries = {"Home ISP", "Work"};
            fixture.looksDirect = true;
            CConnectionDlg &dialog = fixture.Open();
            QVERIFY(fixture.Direct().isChecked());
            // A ticked box disables the list, so a user who wants to dial has to clear the box
            // before choosing an entry.
            QVERIFY(!fixture.List().isEnabled());
            if (cleared) {
                // What the user ticks holds when the list has the focus or its selection
                // changes.
                fixture.Direct().click();
                QVERIFY(fixture.List().isEnabled());
                // Selection change and focus both refresh the dialog from its known state. Had the
                // user's click not replaced the first guess, one of these two lines would tick the
                // box again.
                fixture.List().setCurrentRow(1);
                dialog.OnSetFocusEntries();
                QVERIFY(!fixture.Direct().isChecked());
                QVERIFY(fixture.List().isEnabled());
            }
            dialog.Controls().Control<QPushButton>(kIdOk).click();
            // Without a click the guess itself is stored, as NO; after the click it is YES. From
            // then on the value is no longer empty, and the network is not looked at again on
            // opening.
            QVERIFY(fixture.settings.writes.contains(
                cleared ? QStringLiteral("isDialUp=YES") : QStringLiteral("isDialUp=NO")));
        }
    }

    void choosingAnotherEntryPutsTheStoredStateBackIntoTheBox()
    {
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP", "Work"};
        fixture.settings.Put("isDialUp", "YES");
        // The stored connection is the first entry, so the dialog opens on it with the stored
        // credentials. The second entry is then the one that shows those of the phone book.
        fixture.settings.Put("Connection", "Home ISP");
        fixture.Open();
        QCOMPARE(fixture.UserName().text(), QStringLiteral("stored-user"));
        // Ticked, the box disables the list and the boxes, which keep what they show.
        fixture.Direct().click();
        // The tick is not stored yet: the settings still say YES. That difference is what the next
        // step makes visible.
        QVERIFY(fixture.Direct().isChecked());
        QVERIFY(!fixture.List().isEnabled());
        QCOMPARE(fixture.UserName().text(), QStringLiteral("stored-user"));
        // Another entry chosen (by the program: the user can't while the list is disabled).
        fixture.List().setCurrentRow(1);
        // The change of selection refreshes the box from the stored YES, so the tick goes and the
        // list is enabled again. The second entry is not the stored one, so both credentials now
        // come from the phone book.
        QVERIFY(fixture.List().isEnabled());
        QVERIFY(!fixture.Direct().isChecked());
        QCOMPARE(fixture.UserName().text(), QStringLiteral("book-user"));
        QCOMPARE(fixture.Password().text(), QStringLiteral("book-secret"));
        // Back to the stored entry: the stored credentials again.
        fixture.UserName().setText(QStringLiteral("typed"));
        fixture.List().setCurrentRow(0);
        QCOMPARE(fixture.UserName().text(), QStringLiteral("stored-user"));
    }

    void aDirectConnectionDisablesTheDialUpBoxesWhichKeepTheirValues_data()
    {
        QTest::addColumn<QString>("isDialUp");
        QTest::addColumn<bool>("direct");
        QTest::newRow("stored direct") << "NO" << true;
        QTest::newRow("stored dial-up") << "YES" << false;
    }

    void aDirectConnectionDisablesTheDialUpBoxesWhichKeepTheirValues()
    {
        QFETCH(QString, isDialUp);
        QFETCH(bool, direct);
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP", "Work"};
        fixture.settings.Put("isDialUp", isDialUp.toStdString());
        // The stored entry is the second one, so a list that lost its selection on being disabled,
        // or went back to row 0, would be noticed.
        fixture.settings.Put("Connection", "Work");
        CConnectionDlg &dialog = fixture.Open();
        QWidget *const dialUp[] = {&fixture.List(), &fixture.UserName(), &fixture.Password()};
        const auto enabled = [&](QWidget *box) { return box->isEnabled(); };
        // A label has no accessor of its own and is found through its buddy, the box it names. A
        // box without such a label counts as enabled.
        const auto labelEnabled = [&](QWidget *box) {
            for (const auto &entry : dialog.Controls().All()) {
                auto *label = qobject_cast<QLabel *>(entry.widget);
                if (label && label->buddy() == box)
                    return label->isEnabled();
            }
            return true;
        };
        // With a stored NO the box is ticked and direct is true, so the three widgets and the two
        // labels must be disabled. With YES all of them are enabled.
        for (QWidget *box : dialUp)
            QCOMPARE(enabled(box), !direct);
        QCOMPARE(labelEnabled(&fixture.UserName()), !direct);
        QCOMPARE(labelEnabled(&fixture.Password()), !direct);

        // One click turns the state round, so the expectations below are the reverse of those
        // above: direct instead of !direct. The values and the selected row are the same in both
        // states.
        fixture.Direct().click();
        for (QWidget *box : dialUp)
            QCOMPARE(enabled(box), direct);
        QCOMPARE(labelEnabled(&fixture.Password()), direct);
        QCOMPARE(fixture.UserName().text(), QStringLiteral("stored-user"));
        QCOMPARE(fixture.Selected(), 1);

        // Ticked or not, OK stores the entry and the credentials with the switch.
        fixture.Direct().setChecked(true);
        dialog.Controls().Control<QPushButton>(kIdOk).click();
        QCOMPARE(fixture.settings.writes,
            (QStringList {"Connection=Work", "UserName=stored-user",
                "protected Password=stored-secret", "isDialUp=NO", "UseActiveFTP=NO"}));
    }

    void theFocusArrivingAtTheListReplacesTypedCredentials()
    {
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP", "Work"};
        CConnectionDlg &dialog = fixture.Open();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The opening has already read the parameters, so the number is noted here and only the
        // increase is checked later.
        const std::size_t reads = fixture.phoneBook.asked.size();
        fixture.UserName().setFocus(Qt::TabFocusReason);
        // Everything in the box is selected so that the typed text replaces what is there and is
        // not added to it.
        fixture.UserName().selectAll();
        QTest::keyClicks(&fixture.UserName(), QStringLiteral("typed-user"));
        QCOMPARE(fixture.UserName().text(), QStringLiteral("typed-user"));
        // A selection cleared by the program: the focus handler selects the first entry.
        fixture.List().clearSelection();
        fixture.List().setFocus(Qt::BacktabFocusReason);
        QCOMPARE(fixture.Selected(), 0);
        QCOMPARE(fixture.UserName().text(), QStringLiteral("book-user"));
        // Exactly one more read: selecting the entry and receiving the focus must not both fetch
        // the parameters.
        QCOMPARE(fixture.phoneBook.asked.size(), reads + 1);
    }

    void aPhoneBookTooBigForOneRecordIsEnumeratedOnceMore()
    {
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP", "Work", "Holiday flat"};
        fixture.Open();
        QCOMPARE(fixture.phoneBook.enumerations, 2);
        // The dialog first offers room for a single record. Three entries do not fit, the phone
        // book answers with three times that size, and the second call offers exactly this.
        QCOMPARE(fixture.phoneBook.offered,
            (std::vector<std::uint32_t> {kRasEntryNameBytes, 3 * kRasEntryNameBytes}));
        QCOMPARE(fixture.Names(), (QStringList {"Home ISP", "Work", "Holiday flat"}));
        QVERIFY(fixture.messages.shown.empty());
    }

    void aFailedEnumerationSaysWhyAndRecommendsADirectConnection_data()
    {
        QTest::addColumn<bool>("alwaysTooSmall");
        QTest::addColumn<uint>("result");
        QTest::addColumn<QString>("platformText"); // empty: the service has none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("enumerations");
        // In the two rows that stay too small, the result serves only as the key for the service's
        // text: the phone book returns its own too small code before it looks at enumResult. If
        // the service has no text, the dialog uses one of its own.
        QTest::newRow("still too small after the growth, with the service's text")
            << true << 603u << "The buffer is too small."
            << "The buffer is too small." << 2;
        QTest::newRow("still too small after the growth, no text")
            << true << 603u << ""
            << "Undefined error getting dial-up entry" << 2;
        // Only a buffer that is too small earns a second call. Any other failure is reported after
        // the first.
        QTest::newRow("another failure") << false << 610u << "The phone book could not be read."
                                         << "The phone book could not be read." << 1;
    }

    void aFailedEnumerationSaysWhyAndRecommendsADirectConnection()
    {
        QFETCH(bool, alwaysTooSmall);
        QFETCH(uint, result);
        QFETCH(QString, platformText);
        QFETCH(QString, shown);
        QFETCH(int, enumerations);
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP"};
        fixture.phoneBook.alwaysTooSmall = alwaysTooSmall;
        fixture.phoneBook.enumResult = result;
        // The text is entered only when the row has one, so the service is left without an answer
        // in the other row.
        if (!platformText.isEmpty())
            fixture.phoneBook.script.errorTexts[result] = platformText.toStdString();
        fixture.settings.Put("Connection", "Home ISP");
        CConnectionDlg &dialog = fixture.Open();
        QCOMPARE(fixture.phoneBook.enumerations, enumerations);
        // Two messages in a fixed order: first the reason, then the advice to use a direct
        // connection.
        QCOMPARE(
            fixture.messages.Texts(), (QStringList {shown, QString::fromLatin1(kRecommendDirect)}));
        QCOMPARE(fixture.messages.shown.front().buttons, MessageButtons::Ok);
        QCOMPARE(fixture.List().count(), 0);
        QCOMPARE(fixture.UserName().text(), QString());
        // The dialog works on: OK stores no entry.
        dialog.Controls().Control<QPushButton>(kIdOk).click();
        // The stored name was Home ISP. With an empty list nothing can be selected, and OK
        // replaces the name with an empty text instead of keeping the old one.
        QCOMPARE(fixture.settings.Get("Connection"), std::string());
    }

    void unreadableDialParamsLeaveTheBoxesAsTheyWere_data()
    {
        QTest::addColumn<QString>("platformText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("with the service's text") << "The phone book entry could not be found."
                                                 << "The phone book entry could not be found.";
        QTest::newRow("no text") << ""
                                 << "Undefined error getting dial-up entry parameters";
    }

    void unreadableDialParamsLeaveTheBoxesAsTheyWere()
    {
        QFETCH(QString, platformText);
        QFETCH(QString, shown);
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP", "Work"};
        // Only reading an entry's parameters fails here. The enumeration works, so the list is
        // filled and an entry is selected.
        fixture.phoneBook.script.entryParamsResult = 623;
        if (!platformText.isEmpty())
            fixture.phoneBook.script.errorTexts[623] = platformText.toStdString();
        // NO would normally tick the box. That it is still clear at the end shows that the handler
        // stopped before it came to the check box.
        fixture.settings.Put("isDialUp", "NO");
        fixture.Open();
        QCOMPARE(fixture.messages.Texts(), QStringList {shown});
        QCOMPARE(fixture.Selected(), 0);
        // The handler stopped before the boxes: they keep what they showed.
        QCOMPARE(fixture.UserName().text(), QString());
        QVERIFY(!fixture.Direct().isChecked());
        fixture.UserName().setText(QStringLiteral("typed"));
        // Moving from row 0 to row 1 is a real change of selection, so the parameters are read and
        // the error is shown a second time. The typed name stays, because a failed read writes
        // nothing into the boxes.
        fixture.List().setCurrentRow(1);
        QCOMPARE(fixture.messages.Texts(), (QStringList {shown, shown}));
        QCOMPARE(fixture.UserName().text(), QStringLiteral("typed"));
    }

    void theFocusComingBackWithTheWindowShowsNoErrorAgain()
    {
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP"};
        fixture.phoneBook.script.entryParamsResult = 623;
        CConnectionDlg &dialog = fixture.Open();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.focusWidget(), fixture.dialog->m_listEntries);
        // This message comes from the opening. The number must be the same after the detour
        // through the other window.
        QCOMPARE(fixture.messages.shown.size(), std::size_t(1));
        // Another window comes and goes, as the message box did.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.hide();
        // The focus returns to the list only because its window became active again, not because
        // the user went there. If that counted as an arrival, closing the error message would read
        // the entry again and bring up the next message, without end.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(fixture.List().hasFocus());
        QCOMPARE(fixture.messages.shown.size(), std::size_t(1));
    }

    // The lists give the exact order of the writes, with nothing before, between or after. In each
    // row the entry and the credentials are stored, even when the connection is direct, and an
    // empty phone book stores an empty name.
    void okWritesTheKeysInOrder_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("an entry to dial")
            << QStringList {"Home ISP", "Work"} << false
            << QStringList {"Connection=Work", "UserName=me", "protected Password=s3cret",
                   "isDialUp=YES", "UseActiveFTP=NO"};
        QTest::newRow("a direct connection, the entry written all the same")
            << QStringList {"Home ISP", "Work"} << true
            << QStringList {"Connection=Work", "UserName=me", "protected Password=s3cret",
                   "isDialUp=NO", "UseActiveFTP=NO"};
        QTest::newRow("an empty phone book")
            << QStringList {} << false
            << QStringList {"Connection=", "UserName=me", "protected Password=s3cret",
                   "isDialUp=YES", "UseActiveFTP=NO"};
    }

    void okWritesTheKeysInOrder()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, direct);
        QFETCH(QStringList, writes);
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = ToStd(entries);
        CConnectionDlg &dialog = fixture.Open();
        // An empty list has no row 1. In the other rows the entry is chosen before the boxes are
        // filled, because a change of selection overwrites the credentials and the check box.
        if (!entries.isEmpty())
            fixture.List().setCurrentRow(1);
        fixture.UserName().setText(QStringLiteral("me"));
        fixture.Password().setText(QStringLiteral("s3cret"));
        fixture.Direct().setChecked(direct);
        // The spy has to be connected before the click, as it records only the signals sent after
        // it was made.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.Controls().Control<QPushButton>(kIdOk).click();
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(fixture.settings.writes, writes);
        // The password is stored sealed, never in the clear.
        QVERIFY(fixture.settings.Get("Password") != "s3cret");
        // Reading it back through the protected call must give the typed text, which proves that
        // it was sealed and not spoiled.
        QCOMPARE(fixture.settings.ReadProtectedString("Dawnfetch", "Password"), "s3cret");
    }

    // This switch reads the other way round from the dial-up one: only an exact YES turns it on,
    // and an empty or different text leaves it off. OK then writes a clear YES or NO, so "yes"
    // becomes NO.
    void theActiveFtpBoxShowsTheStoredSwitchAndOkStoresIt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("written");
        QTest::newRow("off by default, ticked") << "" << false << true << "UseActiveFTP=YES";
        QTest::newRow("on, kept") << "YES" << true << true << "UseActiveFTP=YES";
        QTest::newRow("on, cleared") << "YES" << true << false << "UseActiveFTP=NO";
        QTest::newRow("any other text is off") << "yes" << false << false << "UseActiveFTP=NO";
    }

    void theActiveFtpBoxShowsTheStoredSwitchAndOkStoresIt()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        QFETCH(bool, tick);
        QFETCH(QString, written);
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP"};
        fixture.settings.Put("UseActiveFTP", stored.toStdString());
        CConnectionDlg &dialog = fixture.Open();
        auto &box = dialog.Controls().Control<QCheckBox>(kIdcActiveFtp);
        QCOMPARE(box.isChecked(), ticked);
        // Choosing another entry leaves it as it is.
        fixture.List().setCurrentRow(0);
        QCOMPARE(box.isChecked(), ticked);
        // Reached by keyboard, and named.
        QVERIFY(box.focusPolicy() & Qt::TabFocus);
        // A check box without an accessible name of its own is announced by its text, so the text
        // is taken in that case. Either way the user must hear the same words.
        QCOMPARE(box.accessibleName().isEmpty() ? box.text() : box.accessibleName(),
            QStringLiteral("Use active FTP (PORT)"));
        box.setChecked(tick);
        dialog.Controls().Control<QPushButton>(kIdOk).click();
        // The active FTP switch is the last key that OK writes, so the last write can be compared
        // without listing the others.
        QCOMPARE(fixture.settings.writes.last(), written);
    }

    void cancelWritesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
    }

    void cancelWritesNothing()
    {
        QFETCH(QString, how);
        ConnectionFixture fixture;
        fixture.phoneBook.script.entries = {"Home ISP", "Work"};
        CConnectionDlg &dialog = fixture.Open();
        // Entry, user name and switch are all changed first, so there are edits that a wrong write
        // could store.
        fixture.List().setCurrentRow(1);
        fixture.UserName().setText(QStringLiteral("me"));
        fixture.Direct().setChecked(true);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        if (how == "cancel")
            dialog.Controls().Control<QPushButton>(kIdCancel).click();
        else
            dialog.close();
        // The close box must end the dialog as rejected, just as Cancel does, and only once.
        QCOMPARE(rejected.count(), 1);
        QVERIFY(fixture.settings.writes.isEmpty());
    }

    void theCredentialBoxesTakeAtMost256Characters()
    {
        ConnectionFixture fixture;
        CConnectionDlg &dialog = fixture.Open();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The comparison needs both boxes to start empty. No phone book entry is set up here, so
        // none brings in its credentials.
        for (QLineEdit *box : {&fixture.UserName(), &fixture.Password()}) {
            box->setFocus();
            // The text is typed key by key, as a user would do it. Of the 257 characters the first
            // 256 are kept and the last one has no effect.
            QTest::keyClicks(box, QString(257, QLatin1Char('a')));
            QCOMPARE(box->text(), QString(256, QLatin1Char('a')));
        }
    }
};

// Supplies main() with a QApplication for the widgets. The generated moc code is included after it
// because the test class is declared in this .cpp file and not in a header.
QTEST_MAIN(ConnectionDialogTest)
#include "ConnectionDialogTest.moc"
