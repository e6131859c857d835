// The address book window over a form of its own: its three tabs, Add, Modify, Delete, Send and
// Done, the write-back of a page's list, the close box, and an address appended while it is open;
// and the address entry dialog.

#include "tests/windows/EntryDialogAnswer.h"
#include "tests/windows/SheetFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

using Urls = std::vector<std::string>;

namespace {

// Ten keys: the addresses, then empty texts.
Urls Keys(Urls urls)
{
    // Resizing pads a short list with empty strings and would cut a longer one to ten. Keys({a,
    // b}) gives a, b and eight empty texts, so comparing it with a stored list also proves that
    // nothing is left over behind the last address.
    urls.resize(10);
    return urls;
}

// The numbering starts at 1 while the vector starts at 0: Numbered(5) holds file1 to file5, and
// file3 is at index 2. A count of 0 gives an empty list.
Urls Numbered(int count)
{
    Urls urls;
    for (int index = 1; index <= count; ++index)
        urls.push_back("http://host/file" + std::to_string(index) + ".zip");
    return urls;
}

// The list widget's entries are read as QString, and QCOMPARE needs the same type on both sides,
// so the expected addresses are converted.
QStringList ToQt(const Urls &urls)
{
    QStringList list;
    for (const std::string &url : urls)
        list << QString::fromStdString(url);
    return list;
}

} // namespace

// addColumn and QFETCH carry a value through a QVariant, which has to know the type. The macro
// must stand at global scope, outside the unnamed namespace, and before the first use of the type
// as a column.
Q_DECLARE_METATYPE(Urls)

class AddressBookTest : public QObject
{
    Q_OBJECT

private slots:
    void openingWithNoStoredListsShowsThreeEmptyTabs()
    {
        SheetFixture fixture;
        fixture.Open();
        QTabWidget &tabs = *fixture.sheet.Tabs();
        QCOMPARE(tabs.count(), 3);
        QCOMPARE(tabs.tabText(0), QStringLiteral("New Addresses"));
        QCOMPARE(tabs.tabText(1), QStringLiteral("Failed Downloads"));
        QCOMPARE(tabs.tabText(2), QStringLiteral("Cancelled Downloads"));
        // It opens on the first tab; the others get their windows when shown.
        QCOMPARE(tabs.currentIndex(), 0);
        // A page's window is made when its tab is first shown, so right after opening only the
        // first page has one. Later tests rely on this when they tell a shown page from one never
        // shown.
        QVERIFY(fixture.sheet.m_pageNew.Window());
        QVERIFY(!fixture.sheet.m_pageFailed.Window());
        fixture.ShowTab(1);
        fixture.ShowTab(2);
        for (listbox *page : {&fixture.sheet.m_pageNew, &fixture.sheet.m_pageFailed,
                 &fixture.sheet.m_pageCancelled}) {
            // QVERIFY leaves the test when it fails, so the two lines below run only for a page
            // that has its window.
            QVERIFY(page->Window());
            QCOMPARE(page->m_lbURLs->count(), 0);
            QCOMPARE(page->m_lbURLs->accessibleName(), page->Caption());
        }
        QVERIFY(fixture.sheet.Window()->isVisible());
        // The title contains an en dash, not a hyphen. It is written as an escape so that the
        // comparison does not depend on how the source file is encoded.
        QCOMPARE(
            fixture.sheet.Window()->windowTitle(), QStringLiteral("Dawnfetch \u2013 Clipboard"));
        QCOMPARE(fixture.sheet.Window()->parentWidget(), &fixture.view);
    }

    void aPageShowsItsStoredAddressesInOrderAndWritesThemBackCompacted()
    {
        // Key 1 holds an empty text and key 3 holds three blanks. The empty one is skipped, but
        // blanks are not an empty text, so that entry is shown and stored like any other address.
        SheetFixture fixture;
        // A list edited outside the program, with a free key between two addresses.
        fixture.Store(1, {"http://a/1.zip", "", "http://a/2.zip", "   "});
        fixture.Open();
        fixture.ShowTab(1);
        QCOMPARE(SheetFixture::Entries(fixture.sheet.m_pageFailed),
            (QStringList {"http://a/1.zip", "http://a/2.zip", "   "}));
        // Done on one page closes the whole window, and the close is only posted. Settle lets it
        // happen, and the stored list can be checked after that.
        fixture.sheet.m_pageFailed.OnDone();
        SheetFixture::Settle();
        // The three shown entries go to keys 0, 1 and 2, so the gap that was at key 1 ends up
        // behind them, where Keys expects seven empty texts.
        QCOMPARE(fixture.Stored(1), Keys({"http://a/1.zip", "http://a/2.zip", "   "}));
    }

    void anEleventhAddressIsRefused()
    {
        SheetFixture fixture;
        fixture.Store(0, Numbered(10));
        fixture.Open();
        listbox &page = fixture.sheet.m_pageNew;
        // No dialog is expected here. The answer is set up all the same so that its opened flag
        // can show that Add refused before asking for an address.
        EntryDialogAnswer answer(EntryDialogAnswer::TypeAndOk(QStringLiteral("http://h/11.zip")));
        page.OnAdd();
        // Events already queued get their turn before the opened flag is read, so a late dialog
        // would not be missed.
        QTest::qWait(0);
        QVERIFY(!answer.opened);
        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral("The Clipboard can store up to 10 addresses")});
        // front() needs at least one message. The comparison above has just shown that there is
        // exactly one, and the test would have ended there otherwise.
        QCOMPARE(fixture.messages.shown.front().buttons, MessageButtons::Ok);
        QCOMPARE(SheetFixture::Entries(page), ToQt(Numbered(10)));
    }

    // Qt Test calls this first and then runs the test of the same name without _data once for each
    // row. The rows pin three rules: duplicates are allowed, surrounding blanks are kept, and an
    // empty text confirmed with OK adds nothing.
    void addPutsTheEnteredAddressAtTheEnd_data()
    {
        QTest::addColumn<Urls>("stored");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Urls>("entries");
        const Urls two {"http://h/a.zip", "http://h/b.zip"};
        QTest::newRow("a new address")
            << two << true << "http://h/c.zip"
            << Urls {"http://h/a.zip", "http://h/b.zip", "http://h/c.zip"};
        QTest::newRow("the same address twice")
            << two << true << "http://h/a.zip"
            << Urls {"http://h/a.zip", "http://h/b.zip", "http://h/a.zip"};
        QTest::newRow("blanks kept")
            << Urls {} << true << "  http://h/c.zip " << Urls {"  http://h/c.zip "};
        // The lambda is called on the spot to build the expected list. Nine stored addresses and
        // one typed make ten, so this row proves that a list may be filled right up to the limit,
        // where one more would be refused.
        QTest::newRow("the ninth and tenth") << Numbered(9) << true << "http://h/10th.zip" << [] {
            Urls urls = Numbered(9);
            urls.push_back("http://h/10th.zip");
            return urls;
        }();
        QTest::newRow("OK with an empty field") << two << true << "" << two;
        QTest::newRow("Cancel") << two << false << "http://h/c.zip" << two;
    }

    void addPutsTheEnteredAddressAtTheEnd()
    {
        QFETCH(Urls, stored);
        QFETCH(bool, ok);
        QFETCH(QString, typed);
        QFETCH(Urls, entries);
        SheetFixture fixture;
        fixture.Store(0, stored);
        fixture.Open();
        listbox &page = fixture.sheet.m_pageNew;
        // The page's m_strURL is what the entry dialog shows when it opens. A value is planted
        // here to prove that Add empties it first: without that the dialog would show "left over",
        // and the comparison of shownText would fail.
        page.m_strURL = "left over";
        // The answer has to exist before OnAdd is called, because OnAdd returns only after the
        // dialog has been closed.
        EntryDialogAnswer answer(
            ok ? EntryDialogAnswer::TypeAndOk(typed) : EntryDialogAnswer::TypeAndCancel(typed));
        page.OnAdd();
        QVERIFY(answer.opened);
        QCOMPARE(answer.shownText, QString()); // Add opens with an empty field
        QCOMPARE(SheetFixture::Entries(page), ToQt(entries));
        // Nothing is stored before the window goes.
        QCOMPARE(fixture.Stored(0), Keys(stored));
        page.OnDone();
        SheetFixture::Settle();
        QCOMPARE(fixture.Stored(0), Keys(entries));
    }

    // The limit has to be checked twice, before the dialog opens and again when it returns,
    // because the list can grow while the dialog waits.
    void anAddWhoseListTheTimerFilledMeanwhileIsRefused()
    {
        SheetFixture fixture;
        fixture.Store(1, Numbered(9));
        fixture.Open();
        fixture.ShowTab(1);
        listbox &page = fixture.sheet.m_pageFailed;
        // This runs while the dialog is open. The list starts with nine addresses, so Add lets the
        // dialog open; the append then makes ten, and the typed address confirmed by OK would be
        // the eleventh.
        EntryDialogAnswer answer([&page](CAddressDlg &dialog) {
            page.AppendURL("http://h/failed meanwhile.zip");
            EntryDialogAnswer::TypeAndOk(QStringLiteral("http://h/typed.zip"))(dialog);
        });
        page.OnAdd();
        QVERIFY(answer.opened);
        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral("The Clipboard can store up to 10 addresses")});
        // The count is compared first, so item(9) in the next line exists. The last entry is the
        // appended address, which shows that the typed one was dropped and did not push another
        // out.
        QCOMPARE(page.m_lbURLs->count(), 10);
        QCOMPARE(page.m_lbURLs->item(9)->text(), QStringLiteral("http://h/failed meanwhile.zip"));
    }

    void severalSelectedGoToTheListTogetherAndModifyAndSendBeep()
    {
        SheetFixture fixture;
        fixture.Store(0, {"http://h/a.zip", "http://h/b.zip", "http://h/c.zip"});
        fixture.Open();
        listbox &page = fixture.sheet.m_pageNew;
        // Setting the selection item by item leaves two rows chosen with an unselected one between
        // them. The gap matters: the button must collect the selected rows, not a range from the
        // first to the last.
        page.m_lbURLs->item(0)->setSelected(true);
        page.m_lbURLs->item(2)->setSelected(true);

        page.Controls().Control<QPushButton>(kIdcAddToList).click();
        // Both addresses arrive in one call, in list order. Two calls with one address each would
        // give an outer list of two and fail.
        QCOMPARE(fixture.addedToList,
            (std::vector<std::vector<std::string>> {{"http://h/a.zip", "http://h/c.zip"}}));
        page.Controls().Control<QPushButton>(kIdcModify).click();
        page.Controls().Control<QPushButton>(kIdcSend).click();
        // Modify and Send work on exactly one entry, so with two selected each gives one beep,
        // makes no message and leaves the form's address box empty.
        QCOMPARE(fixture.beeps, 2);
        QVERIFY(fixture.messages.shown.empty());
        QCOMPARE(fixture.viewControls.Control<QLineEdit>(kIdcAddress).text(), QString());

        // Delete accepts several entries at once. Taking out rows 0 and 2 must leave b.zip, so
        // removing the first one must not shift the second removal onto the wrong row.
        page.Controls().Control<QPushButton>(kIdcDelete).click();
        QCOMPARE(SheetFixture::Entries(page), QStringList {QStringLiteral("http://h/b.zip")});
        // With nothing selected, Add to List beeps as the other buttons do.
        page.Controls().Control<QPushButton>(kIdcAddToList).click();
        QCOMPARE(fixture.beeps, 3);
        // The size is still the one from the first click, so an empty selection is not handed on
        // as an empty list.
        QCOMPARE(fixture.addedToList.size(), 1u);
    }

    void theKeyboardReachesEveryControlOfAPage()
    {
        SheetFixture fixture;
        fixture.Open();
        fixture.ShowTab(2);
        QWidget &window = *fixture.sheet.Window();
        window.activateWindow();
        // QApplication::focusWidget() gives null while no window of the program is active, and the
        // key clicks below are sent to that widget, so the test waits for the activation first.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        listbox &page = fixture.sheet.m_pageCancelled;
        page.m_lbURLs->setFocus(Qt::TabFocusReason);
        // The order of these ids is the expected tab order. Each Tab is sent to whatever has the
        // focus at that moment, so one control out of place or skipped fails at its own step.
        for (const int id : {kIdcAdd, kIdcModify, kIdcDelete, kIdcSend, kIdcAddToList, kIdcDone}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), page.Controls().Find(id));
            QVERIFY(!QApplication::focusWidget()->accessibleName().isEmpty());
        }
        // Then on round to the tabs, which switch with the arrow keys.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(qobject_cast<QTabBar *>(QApplication::focusWidget()));
        // The third tab is current, so Left goes from index 2 to index 1. Changing tabs by
        // keyboard must make the page's window just as a click would, which the last check
        // confirms.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(fixture.sheet.Tabs()->currentIndex(), 1);
        QVERIFY(fixture.sheet.m_pageFailed.Window());
    }

    // The entries column is the whole list expected afterwards, so a row also shows that the
    // neighbours keep their places. An empty text confirmed with OK does not blank the entry; it
    // leaves it as it was.
    void modifyReplacesTheSelectedEntryInItsPlace_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("OK") << true << "http://h/new.zip"
                            << QStringList {"http://h/a.zip", "http://h/new.zip", "http://h/c.zip"};
        QTest::newRow("OK with an empty field")
            << true << "" << QStringList {"http://h/a.zip", "http://h/b.zip", "http://h/c.zip"};
        QTest::newRow("Cancel") << false << "http://h/new.zip"
                                << QStringList {
                                       "http://h/a.zip", "http://h/b.zip", "http://h/c.zip"};
    }

    void modifyReplacesTheSelectedEntryInItsPlace()
    {
        QFETCH(bool, ok);
        QFETCH(QString, typed);
        QFETCH(QStringList, entries);
        SheetFixture fixture;
        fixture.Store(2, {"http://h/a.zip", "http://h/b.zip", "http://h/c.zip"});
        fixture.Open();
        fixture.ShowTab(2);
        listbox &page = fixture.sheet.m_pageCancelled;
        // The middle one of three is chosen so that an entry wrongly moved to the front or to the
        // end would be noticed.
        page.m_lbURLs->setCurrentRow(1);
        EntryDialogAnswer answer(
            ok ? EntryDialogAnswer::TypeAndOk(typed) : EntryDialogAnswer::TypeAndCancel(typed));
        page.OnModify();
        QVERIFY(answer.opened);
        // Unlike Add, Modify fills the dialog with the selected address, and the field has the
        // focus so that typing can begin at once.
        QCOMPARE(answer.shownText, QStringLiteral("http://h/b.zip"));
        QVERIFY(answer.focusInField);
        QCOMPARE(SheetFixture::Entries(page), entries);
        page.OnDone();
        SheetFixture::Settle();
        // Index 1 of the expected entries is compared with key 1 of the store: new.zip after OK
        // with a text, and b.zip in the other two rows.
        QCOMPARE(fixture.Stored(2).at(1), entries.at(1).toStdString());
    }

    void withNoSelectionModifyDeleteAndSendOnlySound()
    {
        SheetFixture fixture;
        fixture.Store(0, {"http://h/a.zip", "http://h/b.zip"});
        fixture.Open();
        listbox &page = fixture.sheet.m_pageNew;
        // The answer is there to prove that Modify opened no dialog; its opened flag is read after
        // the three clicks.
        EntryDialogAnswer answer(EntryDialogAnswer::TypeAndOk(QStringLiteral("http://h/x.zip")));
        page.Controls().Control<QPushButton>(kIdcModify).click();
        page.Controls().Control<QPushButton>(kIdcDelete).click();
        page.Controls().Control<QPushButton>(kIdcSend).click();
        // Send closes the window by a posted event, so a wrong close would show up only after
        // events have run. Settle has to come before the check that the window is still there.
        SheetFixture::Settle();
        QCOMPARE(fixture.beeps, 3);
        QVERIFY(!answer.opened);
        QVERIFY(fixture.messages.shown.empty());
        QVERIFY(fixture.sheet.Window()); // Send did not close it
        QCOMPARE(SheetFixture::Entries(page), (QStringList {"http://h/a.zip", "http://h/b.zip"}));
        QCOMPARE(fixture.viewControls.Control<QLineEdit>(kIdcAddress).text(), QString());
    }

    void deletingTheThirdOfFiveThenDoneLeavesKeysZeroToThreeFilled()
    {
        SheetFixture fixture;
        fixture.Store(0, Numbered(5));
        fixture.Open();
        listbox &page = fixture.sheet.m_pageNew;
        // Row 2 is the third entry, file3. Its removal leaves four entries, and the two behind it
        // each move up one place.
        page.m_lbURLs->setCurrentRow(2);
        page.Controls().Control<QPushButton>(kIdcDelete).click();
        QVERIFY(fixture.messages.shown.empty()); // no confirmation
        // The selected entry went, and none is selected now.
        page.OnDelete();
        // The count is exactly one: the first Delete made no sound, and the second found nothing
        // selected and beeped. A row selected automatically after the first deletion would have
        // been deleted as well.
        QCOMPARE(fixture.beeps, 1);
        page.Controls().Control<QPushButton>(kIdcDone).click();
        QVERIFY(fixture.sheet.Window()); // the close is posted
        SheetFixture::Settle();
        QVERIFY(!fixture.sheet.Window());
        const Urls five = Numbered(5);
        // file4 and file5 move from keys 3 and 4 to keys 2 and 3. Key 4, which held file5 before,
        // must now be empty, or the address would come back twice at the next opening.
        QCOMPARE(fixture.Stored(0), Keys({five[0], five[1], five[3], five[4]}));
        QCOMPARE(fixture.viewControls.Control<QPushButton>(kIdcClipboard).isEnabled(), true);
    }

    void aWriteBackTheStoreRefusesIsSaidOverTheForm()
    {
        SheetFixture fixture;
        fixture.Store(0, Numbered(3));
        fixture.Open();
        // Showing a second tab gives two pages a list to write back, so two writes can fail while
        // only one message may appear.
        fixture.ShowTab(1);
        // The refusal begins only now, after the list has been stored and shown. Set earlier, it
        // would affect the setup too.
        fixture.settings.RefuseWritesAfter(0);
        fixture.sheet.m_pageNew.Controls().Control<QPushButton>(kIdcDone).click();
        SheetFixture::Settle();
        QVERIFY(!fixture.sheet.Window());
        // One message for the whole window, once it has gone.
        QCOMPARE(fixture.messages.Texts(),
            QStringList {QStringLiteral("Could not save the addresses in the Clipboard.")});
        // The message belongs to the form because the address book window has already gone. The
        // Clipboard button must come back even though saving failed.
        QCOMPARE(fixture.messages.shown.front().owner, &fixture.view);
        QVERIFY(fixture.viewControls.Control<QPushButton>(kIdcClipboard).isEnabled());
    }

    void sendFillsTheFormsAddressBoxAndClosesKeepingTheEntry()
    {
        SheetFixture fixture;
        fixture.Store(1, {"http://h/a.zip", "http://h/b.zip"});
        fixture.Open();
        fixture.ShowTab(1);
        auto &address = fixture.viewControls.Control<QLineEdit>(kIdcAddress);
        address.setText(QStringLiteral("typed before"));
        address.setEnabled(false); // a job is scheduled: the box is set all the same
        listbox &page = fixture.sheet.m_pageFailed;
        page.m_lbURLs->setCurrentRow(1);
        page.Controls().Control<QPushButton>(kIdcSend).click();
        QCOMPARE(address.text(), QStringLiteral("http://h/b.zip"));
        // Send fills the box at once, but the window is still there when the click returns. It
        // goes once the posted close is handled, so the page is not torn down under its own
        // button's handler.
        QVERIFY(fixture.sheet.Window());
        SheetFixture::Settle();
        QVERIFY(!fixture.sheet.Window());
        // Sending copies the address to the form. The entry stays in the list and is written back
        // with the others.
        QCOMPARE(fixture.Stored(1), Keys({"http://h/a.zip", "http://h/b.zip"}));
        QVERIFY(fixture.viewControls.Control<QPushButton>(kIdcClipboard).isEnabled());
    }

    void enterOrADoubleClickInTheListSends_data()
    {
        // One int column serves both kinds of input. No Qt key used here has the value 0, so 0 is
        // free to mean the mouse.
        QTest::addColumn<int>("key"); // 0: a double click on the entry
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("double click") << 0;
    }

    void enterOrADoubleClickInTheListSends()
    {
        QFETCH(int, key);
        SheetFixture fixture;
        fixture.Store(0, {"http://h/a.zip", "http://h/b.zip"});
        fixture.Open();
        auto &address = fixture.viewControls.Control<QLineEdit>(kIdcAddress);
        listbox &page = fixture.sheet.m_pageNew;
        QListWidget &list = *page.m_lbURLs;
        if (key == 0) {
            // visualItemRect gives a rectangle in the coordinates of the viewport, so the mouse
            // events must go to the viewport and not to the list itself.
            const QRect entry = list.visualItemRect(list.item(1));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entry.center());
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, entry.center());
        } else {
            list.setCurrentRow(1);
            // The Enter key of the number pad arrives with the keypad modifier set. It is sent
            // that way here because a handler that accepts only keys without modifiers would
            // ignore it.
            QTest::keyClick(
                &list, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        }
        QCOMPARE(address.text(), QStringLiteral("http://h/b.zip"));
        SheetFixture::Settle();
        QVERIFY(!fixture.sheet.Window());
        QCOMPARE(fixture.Stored(0), Keys({"http://h/a.zip", "http://h/b.zip"}));
    }

    void enterWithNoEntryChosenOnlySounds()
    {
        SheetFixture fixture;
        fixture.Store(0, {"http://h/a.zip"});
        fixture.Open();
        QListWidget &list = *fixture.sheet.m_pageNew.m_lbURLs;
        // Row -1 leaves the list without a current entry, although it holds an address that could
        // have been sent.
        list.setCurrentRow(-1);
        QTest::keyClick(&list, Qt::Key_Return);
        SheetFixture::Settle();
        QCOMPARE(fixture.beeps, 1);
        QVERIFY(fixture.sheet.Window());
        QCOMPARE(fixture.viewControls.Control<QLineEdit>(kIdcAddress).text(), QString());
    }

    // There are four ways to close the window and one expected result. The texts in this column
    // are compared word for word in the test, and anything it does not recognise counts as Done.
    void theCloseBoxAndEscapeStoreExactlyAsDone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Done") << QStringLiteral("Done");
        QTest::newRow("close box") << QStringLiteral("close box");
        QTest::newRow("Escape in the list") << QStringLiteral("Escape in the list");
        QTest::newRow("Escape on a button") << QStringLiteral("Escape on a button");
    }

    void theCloseBoxAndEscapeStoreExactlyAsDone()
    {
        QFETCH(QString, how);
        SheetFixture fixture;
        fixture.Store(0, {"http://h/new.zip"});
        fixture.Store(1, {"http://h/a.zip", "http://h/b.zip", "http://h/c.zip"});
        fixture.Open();
        fixture.ShowTab(1);
        listbox &page = fixture.sheet.m_pageFailed;
        // One deletion and one addition are left unsaved on purpose: from a, b, c the first goes
        // and x comes at the end, which gives b, c, x. A way of closing that lost edits would
        // bring back a, b, c.
        page.m_lbURLs->setCurrentRow(0);
        page.OnDelete();
        {
            // The answer lives in its own block, so it has gone before the window is closed and
            // takes no part in what follows.
            EntryDialogAnswer answer(
                EntryDialogAnswer::TypeAndOk(QStringLiteral("http://h/x.zip")));
            page.OnAdd();
        }
        // The button is switched off here by hand, so the check at the end can pass only if the
        // closing switched it on again.
        fixture.viewControls.Control<QPushButton>(kIdcClipboard).setEnabled(false);
        if (how == QStringLiteral("close box"))
            QVERIFY(fixture.sheet.Window()->close());
        else if (how == QStringLiteral("Escape in the list"))
            QTest::keyClick(page.m_lbURLs, Qt::Key_Escape);
        else if (how == QStringLiteral("Escape on a button"))
            QTest::keyClick(&page.Controls().Control<QPushButton>(kIdcAdd), Qt::Key_Escape);
        else
            page.OnDone();
        SheetFixture::Settle();
        QVERIFY(!fixture.sheet.Window());
        // Both pages that were shown are written back, the edited one with its changes and the
        // first one as it was loaded.
        QCOMPARE(fixture.Stored(1), Keys({"http://h/b.zip", "http://h/c.zip", "http://h/x.zip"}));
        QCOMPARE(fixture.Stored(0), Keys({"http://h/new.zip"}));
        QVERIFY(!page.Window());
        QVERIFY(fixture.viewControls.Control<QPushButton>(kIdcClipboard).isEnabled());
        // The pages came off the sheet; the next opening adds them again and shows what was
        // stored.
        fixture.Open();
        // Three tabs and not six: adding the pages again must not double them.
        QCOMPARE(fixture.sheet.Tabs()->count(), 3);
        fixture.ShowTab(1);
        QCOMPARE(SheetFixture::Entries(page),
            (QStringList {"http://h/b.zip", "http://h/c.zip", "http://h/x.zip"}));
    }

    void aTabNeverShownLeavesItsStoredListUntouched()
    {
        SheetFixture fixture;
        // The empty key in the middle is the marker. A page that had been shown would be written
        // back without the gap, so finding it still there proves that the list was not written
        // from a page without a window.
        fixture.Store(2, {"http://h/a.zip", "", "http://h/b.zip"});
        fixture.Open();
        fixture.sheet.m_pageNew.OnDone();
        SheetFixture::Settle();
        QCOMPARE(fixture.Stored(2), Keys({"http://h/a.zip", "", "http://h/b.zip"}));
    }

    void anAddressAppendedWhileTheWindowIsOpenIsKeptByTheWriteBack_data()
    {
        QTest::addColumn<Urls>("stored");
        QTest::addColumn<bool>("tabShown");
        QTest::addColumn<bool>("deleteFirst"); // an edit of the user's, not yet stored
        QTest::addColumn<Urls>("entries"); // what the open page shows after the append
        QTest::addColumn<Urls>("keys"); // the stored list once the window has gone
        const Urls two {"http://h/a.zip", "http://h/b.zip"};
        const std::string added = "http://h/added.zip";
        // A full list makes room by dropping its oldest address: file1 goes, file2 to file10 move
        // up, and the new one comes last, which is ten again. That is why this row needs no
        // padding with Keys.
        Urls full = Numbered(10);
        Urls fullAfter(full.begin() + 1, full.end());
        fullAfter.push_back(added);
        QTest::newRow("a list with room") << two << true << false << Urls {two[0], two[1], added}
                                          << Keys({two[0], two[1], added});
        QTest::newRow("a full list loses its oldest")
            << full << true << false << fullAfter << fullAfter;
        QTest::newRow("the user's own edit is kept too")
            << two << true << true << Urls {two[1], added} << Keys({two[1], added});
        // Without a window there are no entries to compare, so that column stays empty and the
        // test does not read it. The address must then reach the stored list directly.
        QTest::newRow("a tab never shown")
            << two << false << false << Urls {} << Keys({two[0], two[1], added});
    }

    void anAddressAppendedWhileTheWindowIsOpenIsKeptByTheWriteBack()
    {
        QFETCH(Urls, stored);
        QFETCH(bool, tabShown);
        QFETCH(bool, deleteFirst);
        QFETCH(Urls, entries);
        QFETCH(Urls, keys);
        SheetFixture fixture;
        fixture.Store(1, stored);
        fixture.Open();
        listbox &page = fixture.sheet.m_pageFailed;
        if (tabShown)
            fixture.ShowTab(1);
        // The deletion exists only in the open page. Writing the appended address must not reload
        // the stored list over it, or a.zip would come back.
        if (deleteFirst) {
            page.m_lbURLs->setCurrentRow(0);
            page.OnDelete();
        }
        // As the timer does after a final failure, with the window open.
        page.AppendURL("http://h/added.zip");
        if (tabShown)
            QCOMPARE(SheetFixture::Entries(page), ToQt(entries));
        else
            QVERIFY(!page.Window());
        // Done is pressed on another page, because one close writes back every page that has a
        // window.
        fixture.sheet.m_pageNew.OnDone();
        SheetFixture::Settle();
        // The appended address must be there exactly once, whether it went through the open page
        // or straight to the store.
        QCOMPARE(fixture.Stored(1), keys);
    }

    void theEntryDialogHandsBackItsTextOnlyOnOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("result");
        QTest::newRow("OK") << "ok"
                            << " http://h/pasted.zip ";
        QTest::newRow("Cancel") << "cancel"
                                << "http://h/before.zip";
        QTest::newRow("close box") << "close"
                                   << "http://h/before.zip";
        QTest::newRow("Escape") << "escape"
                                << "http://h/before.zip";
    }

    void theEntryDialogHandsBackItsTextOnlyOnOk()
    {
        QFETCH(QString, how);
        QFETCH(QString, result);
        SheetFixture fixture;
        fixture.Open();
        listbox &page = fixture.sheet.m_pageNew;
        // The dialog and its page share this text: it is shown in the field on opening and
        // replaced on OK alone. Presetting it lets the Cancel, close box and Escape rows prove
        // that it was left alone.
        page.m_strURL = "http://h/before.zip";
        // The dialog is run directly, without Add or Modify, so what is checked is its own
        // contract with the page and not what those two do with the result. The page must have its
        // window by now, as it becomes the dialog's parent.
        CAddressDlg dialog(page);
        QCOMPARE(dialog.parentWidget(), page.Window());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter URL here"));
        // The field is changed in every row before the dialog is closed, so the rows that give up
        // really have a typed text to throw away. The blanks around the address must survive OK.
        EntryDialogAnswer answer([how](CAddressDlg &shown) {
            shown.m_editURL->setText(QStringLiteral(" http://h/pasted.zip "));
            if (how == "ok")
                shown.Controls().Control<QPushButton>(kIdOk).click();
            else if (how == "cancel")
                shown.Controls().Control<QPushButton>(kIdCancel).click();
            else if (how == "close")
                shown.close();
            else
                QTest::keyClick(shown.m_editURL, Qt::Key_Escape);
        });
        // exec() returns only when the callback above has closed the dialog, so the callback has
        // to be set up before this line.
        const int code = dialog.exec();
        QVERIFY(answer.opened);
        QCOMPARE(answer.shownText, QStringLiteral("http://h/before.zip"));
        QCOMPARE(code, how == "ok" ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(QString::fromStdString(page.m_strURL), result);
    }
};

// This supplies main() with a QApplication, which the widgets need. The moc file is included below
// it because a class with Q_OBJECT in a .cpp file needs its generated code in the same file.
QTEST_MAIN(AddressBookTest)
#include "AddressBookTest.moc"
