#include "XkbLockKeyState.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// X11's headers last: their macros clash with the toolkit's names.
#include <X11/XKBlib.h>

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
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
        return nullptr;
    return std::unique_ptr<XkbLockKeyState>(
        new XkbLockKeyState(display, XInternAtom(display, "Caps Lock", False),
            XInternAtom(display, "Num Lock", False), XInternAtom(display, "Scroll Lock", False)));
}

XkbLockKeyState::XkbLockKeyState(
    void *display, unsigned long caps, unsigned long num, unsigned long scroll)
    : m_pDisplay(display)
    , m_capsAtom(caps)
    , m_numAtom(num)
    , m_scrollAtom(scroll)
{ }

bool XkbLockKeyState::Read(Locks &locks)
{
    auto *display = static_cast<Display *>(m_pDisplay);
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
