#include "ScrollLock.h"

#include <QGuiApplication>

// Xlib's macros (None, Bool, KeyPress...) clash with Qt's names: its headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display* X11Display()
{
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// A fake event without the XTest extension would be an X protocol error: ask the server once per display.
bool HasXTest(Display* display)
{
    static Display* asked = nullptr;
    static bool answer = false;
    if (display != asked) {
        int eventBase = 0;
        int errorBase = 0;
        int major = 0;
        int minor = 0;
        answer = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
        asked = display;
    }
    return answer;
}

KeyCode ScrollLockKey(Display* display)
{
    return display && HasXTest(display) ? XKeysymToKeycode(display, XK_Scroll_Lock) : 0;
}

} // namespace

bool ScrollLockAvailable()
{
    return ScrollLockKey(X11Display()) != 0;
}

void SendScrollLock(bool press)
{
    Display* display = X11Display();
    const KeyCode key = ScrollLockKey(display);
    if (key == 0)
        return;
    XTestFakeKeyEvent(display, key, press ? True : False, CurrentTime);
    XFlush(display);
}
