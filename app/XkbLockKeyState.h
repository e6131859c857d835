#pragma once

#include "app/LockKeyState.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

// The lock keys' indicators of the X keyboard extension, on the X display the program runs on.
// Changes come as the extension's indicator state events, which the toolkit's event loop hands
// to this object on their way in. User-interface thread.
class XkbLockKeyState final : public LockKeyState, private QAbstractNativeEventFilter
{
public:
    // nullptr when the program is not on an X display or it has no keyboard extension.
    static std::unique_ptr<XkbLockKeyState> Open();
    ~XkbLockKeyState() override;

    bool Read(Locks &locks) override;
    void OnChange(std::function<void()> changed) override;

private:
    XkbLockKeyState(void *display, int eventBase);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    void *m_display; // the X display; owned by the toolkit
    int m_eventBase; // the number of the keyboard extension's events
    unsigned long m_capsAtom;
    unsigned long m_numAtom;
    unsigned long m_scrollAtom;
    std::function<void()> m_changed;
    // One notice for the events of one change (a key press may bring several), given once the
    // toolkit is done with them; it goes with this object.
    QObject m_noticeContext;
    bool m_noticePending = false;
};
