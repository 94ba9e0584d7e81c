#include "support/DesktopInput.h"

#include <X11/Xlib.h>

namespace vn::test
{
namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

// The tests' own connection, open while the program runs.
Display* testDisplay()
{
    static Display* display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

void internWindowManagerAtoms()
{
    // JUCE puts back the handler it found when its windowing shuts down; an error about a window
    // already gone that arrives after that would otherwise end the program in Xlib's default one.
    XSetErrorHandler (ignoreError);

    auto* display = testDisplay();
    if (display == nullptr)
        return;
    const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_ABOVE", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" };
    for (const char* name : names)
        XInternAtom (display, name, False);
    XSync (display, False);
}

juce::Point<int> parkRealPointer()
{
    auto* display = testDisplay();
    if (display == nullptr)
        return {};
    const int screen = DefaultScreen (display);
    const juce::Point<int> corner (DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1);
    XWarpPointer (display, None, RootWindow (display, screen), 0, 0, 0, 0, corner.x, corner.y);
    XSync (display, False);
    return corner;
}
} // namespace vn::test
