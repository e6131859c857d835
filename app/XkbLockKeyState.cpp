#include "app/XkbLockKeyState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// X11's headers last: their macros clash with the toolkit's names.
#include <X11/XKBlib.h>
#include <xcb/xcb.h>

std::unique_ptr<LockKeyState> LockKeyState::ForPlatform()
{
    return XkbLockKeyState::Open();
}

std::unique_ptr<XkbLockKeyState> XkbLockKeyState::Open()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return nullptr;
    int opcode = 0;
    int eventBase = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &error, &major, &minor))
        return nullptr;
    return std::unique_ptr<XkbLockKeyState>(new XkbLockKeyState(display, eventBase));
}

XkbLockKeyState::XkbLockKeyState(void *display, int eventBase)
    : m_display(display)
    , m_eventBase(eventBase)
{
    auto *x = static_cast<Display *>(display);
    m_capsAtom = XInternAtom(x, "Caps Lock", False);
    m_numAtom = XInternAtom(x, "Num Lock", False);
    m_scrollAtom = XInternAtom(x, "Scroll Lock", False);
}

XkbLockKeyState::~XkbLockKeyState()
{
    if (m_changed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XkbLockKeyState::Read(Locks &locks)
{
    auto *display = static_cast<Display *>(m_display);
    // A keyboard without one of the indicators has that lock off.
    const auto isOn = [display](unsigned long atom) {
        Bool state = False;
        return XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr)
            && state != False;
    };
    locks.caps = isOn(m_capsAtom);
    locks.num = isOn(m_numAtom);
    locks.scroll = isOn(m_scrollAtom);
    return true;
}

void XkbLockKeyState::OnChange(std::function<void()> changed)
{
    const bool first = !m_changed;
    m_changed = std::move(changed);
    if (!first || !m_changed)
        return;
    auto *display = static_cast<Display *>(m_display);
    // The toolkit selects the extension's events it needs itself; this adds the indicators'.
    XkbSelectEvents(
        display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
    XFlush(display);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool XkbLockKeyState::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The extension's events share one number; the second byte says which one it is.
    constexpr int kSentByClient = 0x80;
    if ((event->response_type & ~kSentByClient) != m_eventBase
        || event->pad0 != XkbIndicatorStateNotify)
        return false;
    if (!m_noticePending) {
        m_noticePending = true;
        QMetaObject::invokeMethod(
            &m_noticeContext,
            [this] {
                m_noticePending = false;
                if (m_changed)
                    m_changed();
            },
            Qt::QueuedConnection);
    }
    // The toolkit sees the event too.
    return false;
}
