// The address book window as the scheduling form opens it: the Clipboard button, Send into the
// form's address box, the tick saving an address while the window is open, and the end of the
// program with the window open.

#include "res/ResourceIds.h"
#include "tests/app/FormFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// Runs what the handlers only posted, without entering an event loop. The first call leaves
// objects passed to deleteLater alone at this loop level; naming DeferredDelete makes Qt destroy
// them, so checks for a vanished window have to come after both calls.
void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QPushButton &ClipboardButton(CDownView &view)
{
    return view.Controls().Control<QPushButton>(kIdcClipboard);
}

QStringList Entries(const listbox &page)
{
    QStringList entries;
    for (int row = 0; row < page.m_lbURLs->count(); ++row)
        entries << page.m_lbURLs->item(row)->text();
    return entries;
}

} // namespace

// Each test builds its own FormFixture, so no saved address carries over. A test that needs saved
// addresses seeds the SavedURLs section before the window opens: BinURL numbers show up in
// m_pageNew, FailedURL in m_pageFailed on tab 1 and CancelURL in m_pageCancelled on tab 2.
class ClipboardFormTest : public QObject
{
    Q_OBJECT

private slots:
    void theClipboardButtonIsDisabledWhileTheWindowIsOpen_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("closed with Done") << false;
        QTest::newRow("closed with the close box") << true;
    }

    void theClipboardButtonIsDisabledWhileTheWindowIsOpen()
    {
        QFETCH(bool, closeBox);
        FormFixture fixture;
        CDownView &view = fixture.MakeView();
        view.show();
        ClipboardButton(view).click();
        QWidget *window = view.Clipboard().Window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(!ClipboardButton(view).isEnabled());
        QCOMPARE(view.Clipboard().Tabs()->count(), 3);
        // There is never a second window.
        view.OnOpenClipboard();
        // OnOpenClipboard was called directly because click() does nothing on a disabled button.
        // The same pointer and still three tabs show that the call neither replaced the window nor
        // added its pages again.
        QCOMPARE(view.Clipboard().Window(), window);
        QCOMPARE(view.Clipboard().Tabs()->count(), 3);
        if (closeBox)
            window->close();
        else
            view.Clipboard().m_pageNew.OnDone();
        Settle();
        QVERIFY(!view.Clipboard().Window());
        QVERIFY(ClipboardButton(view).isEnabled());
        // And it opens again.
        ClipboardButton(view).click();
        QVERIFY(view.Clipboard().Window());
        QVERIFY(!ClipboardButton(view).isEnabled());
    }

    void aSentAddressReachesTheJobOnlyAtTheFormsOk_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("taken");
        QTest::newRow("an address") << "ftp://ftp.example.org/pub/file.tar.gz" << true;
        // Kept and sent whole; the form's own limit refuses it at OK.
        QTest::newRow("longer than the form takes")
            << QStringLiteral("http://example.org/") + QString(100, QLatin1Char('x')) << false;
    }

    void aSentAddressReachesTheJobOnlyAtTheFormsOk()
    {
        QFETCH(QString, address);
        // False for the row of 19 + 100 = 119 characters, which the list and the address box hold
        // whole but UpdateData refuses.
        QFETCH(bool, taken);
        FormFixture fixture;
        fixture.settings->WriteString("SavedURLs", "BinURL0", address.toStdString());
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        view.OnOpenClipboard();
        listbox &page = view.Clipboard().m_pageNew;
        page.m_lbURLs->setCurrentRow(0);
        page.OnSend();
        Settle();
        QCOMPARE(view.Controls().Control<QLineEdit>(kIdcAddress).text(), address);
        QVERIFY(!view.Clipboard().Window());
        QVERIFY(ClipboardButton(view).isEnabled());
        // Sending copies the address: the saved entry stays in the settings under its number.
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "BinURL0"), address.toStdString());
        QCOMPARE(view.Values().m_strAddressText, std::string()); // not before the exchange
        // UpdateData(true) is the step that moves the box's text into m_strAddressText. When it
        // returns false, the value stays the empty string it was before.
        QCOMPARE(view.UpdateData(true), taken);
        QCOMPARE(view.Values().m_strAddressText, taken ? address.toStdString() : std::string());
    }

    void anAddressTheTickSavesWhileTheWindowIsOpenStaysInTheList()
    {
        FormFixture fixture;
        fixture.settings->WriteString("SavedURLs", "CancelURL0", "http://h/earlier.zip");
        CDownView &view = fixture.MakeView();
        view.OnInitialUpdate();
        view.OnOpenClipboard();
        view.Clipboard().Tabs()->setCurrentIndex(2);
        listbox &page = view.Clipboard().m_pageCancelled;
        QCOMPARE(Entries(page), QStringList {QStringLiteral("http://h/earlier.zip")});

        view.Controls().Control<QLineEdit>(kIdcAddress).setText(QStringLiteral("http://h/job.zip"));
        view.Controls().Control<QLineEdit>(kIdcHour).setText(QStringLiteral("2"));
        view.OnAcceptJob();
        view.OnCancelJob();
        view.OnTick(); // "Would you like to save this address in the Clipboard?": Yes
        QVERIFY(fixture.messages.Texts().contains(
            QStringLiteral("Would you like to save this address in the Clipboard?")));
        // The open page gains the address behind the earlier one, and the next check finds it in
        // the settings under number 1 before the window closes.
        QCOMPARE(Entries(page),
            (QStringList {
                QStringLiteral("http://h/earlier.zip"), QStringLiteral("http://h/job.zip")}));
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "CancelURL1"), "http://h/job.zip");

        // Both keys are read again after closing, because a list written back without the new
        // address would lose it.
        page.OnDone();
        Settle();
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "CancelURL0"), "http://h/earlier.zip");
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "CancelURL1"), "http://h/job.zip");
    }

    void endingTheProgramWithTheWindowOpenWritesItsListsBack()
    {
        FormFixture fixture;
        fixture.settings->WriteString("SavedURLs", "FailedURL0", "http://h/a.zip");
        fixture.settings->WriteString("SavedURLs", "FailedURL1", "http://h/b.zip");
        CDownView &view = fixture.MakeView();
        view.OnOpenClipboard();
        view.Clipboard().Tabs()->setCurrentIndex(1);
        listbox &page = view.Clipboard().m_pageFailed;
        page.m_lbURLs->setCurrentRow(0);
        page.OnDelete();
        // Destroying the view stands for the end of the program, with no OnDone before it. The
        // references view and page dangle from here on, so the checks use the settings alone.
        fixture.view.reset();
        // With a.zip deleted from row 0, b.zip moves up from number 1 to number 0, and number 1
        // must read empty or the address would be listed twice at the next opening.
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "FailedURL0"), "http://h/b.zip");
        QCOMPARE(fixture.settings->ReadString("SavedURLs", "FailedURL1"), "");
    }
};

QTEST_MAIN(ClipboardFormTest)
#include "ClipboardFormTest.moc"
