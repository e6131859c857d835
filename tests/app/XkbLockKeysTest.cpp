// The lock keys followed through the X keyboard extension's events, on a real X server (the test
// runs under Xvfb): a change of Caps Lock brings a notice, and Read then tells the new state.

#include "app/XkbLockKeyState.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QtTest>

// X11's headers last: their macros clash with the toolkit's names.
#include <X11/XKBlib.h>

class XkbLockKeysTest : public QObject
{
    Q_OBJECT

private:
    static Display *XDisplay()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 ? x11->display() : nullptr;
    }

    // Locks or unlocks the Lock modifier, as the Caps Lock key does.
    static void SetCapsLock(bool on)
    {
        XkbLockModifiers(XDisplay(), XkbUseCoreKbd, LockMask, on ? LockMask : 0);
        XFlush(XDisplay());
    }

private slots:
    void initTestCase()
    {
        if (!XDisplay())
            QSKIP("not on an X display");
    }

    void aChangeOfCapsLockBringsANoticeAndTheNewState()
    {
        const std::unique_ptr<XkbLockKeyState> keys = XkbLockKeyState::Open();
        QVERIFY(keys);
        SetCapsLock(false);
        int notices = 0;
        keys->OnChange([&notices] { ++notices; });
        LockKeyState::Locks locks;
        QTRY_VERIFY(keys->Read(locks) && !locks.caps);
        QTest::qWait(50);
        notices = 0;

        SetCapsLock(true);
        QTRY_VERIFY(notices > 0);
        QVERIFY(keys->Read(locks));
        QVERIFY(locks.caps);

        // Several events of one change make one notice, given from the event loop.
        const int afterOn = notices;
        SetCapsLock(false);
        QTRY_VERIFY(notices > afterOn);
        QVERIFY(keys->Read(locks));
        QVERIFY(!locks.caps);
    }

    void withoutAChangeNothingComes()
    {
        const std::unique_ptr<XkbLockKeyState> keys = XkbLockKeyState::Open();
        QVERIFY(keys);
        int notices = 0;
        keys->OnChange([&notices] { ++notices; });
        QTest::qWait(300);
        QCOMPARE(notices, 0);
    }
};

QTEST_MAIN(XkbLockKeysTest)
#include "XkbLockKeysTest.moc"
