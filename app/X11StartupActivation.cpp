#include "app/X11StartupActivation.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>
#include <string>

// X11's headers last: their macros clash with the toolkit's names.
#include <X11/Xlib.h>

namespace {

// The time after "_TIME" at the end of a startup id; 0 when it has none.
unsigned long UserTimeOf(const std::string &id)
{
    const std::size_t at = id.rfind("_TIME");
    if (at == std::string::npos || at + 5 >= id.size())
        return 0;
    unsigned long time = 0;
    for (std::size_t i = at + 5; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9')
            return 0;
        time = time * 10 + static_cast<unsigned long>(id[i] - '0');
    }
    return time;
}

void SendToRoot(Display *display, ::Window window, Atom type, const char *bytes, long mask)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 8;
    std::memcpy(event.xclient.data.b, bytes, sizeof event.xclient.data.b);
    XSendEvent(display, DefaultRootWindow(display), False, mask, &event);
}

// The startup-notification message "remove: ID=…", in pieces of 20 bytes, the first of type
// _NET_STARTUP_INFO_BEGIN, with its closing NUL.
void EndStartupNotification(Display *display, ::Window window, const std::string &id)
{
    std::string message = "remove: ID=\"";
    for (const char c : id) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += '"';
    message += '\0';
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    for (std::size_t at = 0; at < message.size(); at += 20) {
        char piece[20] = {};
        message.copy(piece, 20, at);
        SendToRoot(display, window, at == 0 ? begin : more, piece, PropertyChangeMask);
    }
}

} // namespace

void ActivateForStart(QWidget &window, const QString &startupId)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display || startupId.isEmpty())
        return;
    const std::string id = startupId.toStdString();
    const auto handle = static_cast<::Window>(window.winId());
    if (const unsigned long time = UserTimeOf(id)) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = handle;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // from an application
        event.xclient.data.l[1] = static_cast<long>(time);
        XSendEvent(display, DefaultRootWindow(display), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    EndStartupNotification(display, handle, id);
    XFlush(display);
}
