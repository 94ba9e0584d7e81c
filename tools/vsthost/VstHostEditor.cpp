// The editor calls of the host: an X window of the editor's size, effEditOpen into it, idle.
#include "VstHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>

namespace vn::host
{
// Runs a plug-in's editor inside a plain X window that the host owns. Opening takes the editor's
// size, creates and maps the window, then hands its id to the plug-in. The non-zero hostWindow
// marks an open editor, and the other window calls return early or report nothing while it is
// zero. The display connection is made on the first open and kept after a close, so a later open
// reuses it.
bool VstHost::hasEditor() const noexcept { return (aeffect->flags & Vst2::effFlagsHasEditor) != 0; }

bool VstHost::editorSize (int& width, int& height)
{
    Vst2::ERect* rect = nullptr;
    dispatch (Vst2::effEditGetRect, 0, 0, &rect);
    // The rectangle pointer decides success, not the dispatch result. Edges 10 and 410 give a
    // width of 400; an empty or inverted rectangle returns false, with the outputs already
    // overwritten.
    if (rect == nullptr)
        return false;
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

bool VstHost::openEditor (std::string& error)
{
    // A second open is a successful no-op, so the plug-in gets one effEditOpen per window.
    if (hostWindow != 0)
        return true;
    int width = 0, height = 0;
    if (! hasEditor() || ! editorSize (width, height))
    {
        error = "the plug-in has no editor";
        return false;
    }
    if (display == nullptr)
        display = XOpenDisplay (nullptr);
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
    {
        error = "no X display (is DISPLAY set?)";
        return false;
    }
    const int screen = DefaultScreen (d);
    hostWindow = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                      BlackPixel (d, screen), BlackPixel (d, screen));
    XSelectInput (d, hostWindow, StructureNotifyMask);
    XMapWindow (d, hostWindow);
    // The round trip makes the window exist on the server before the plug-in receives its id,
    // which matters if it uses another X connection.
    XSync (d, False);
    if (dispatch (Vst2::effEditOpen, 0, 0, reinterpret_cast<void*> (hostWindow)) == 0)
    {
        XDestroyWindow (d, hostWindow);
        XSync (d, False);
        // Zeroing the id lets a later open try again and keeps the other calls off the destroyed
        // window.
        hostWindow = 0;
        error = "the plug-in did not open its editor";
        return false;
    }
    return true;
}

void VstHost::idleEditor()
{
    if (hostWindow == 0)
        return;
    dispatch (Vst2::effEditIdle);
    auto* d = static_cast<Display*> (display);
    // Checking XPending first keeps XNextEvent from blocking. The events are discarded; reading
    // them stops the queue from growing.
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
    }
}

void VstHost::closeEditor()
{
    if (hostWindow == 0)
        return;
    // The plug-in closes its editor while the parent window still exists.
    dispatch (Vst2::effEditClose);
    auto* d = static_cast<Display*> (display);
    XDestroyWindow (d, hostWindow);
    XSync (d, False);
    hostWindow = 0;
}

bool VstHost::resizeHostWindow (int width, int height)
{
    if (hostWindow == 0 || width <= 0 || height <= 0)
        return false;
    XResizeWindow (static_cast<Display*> (display), hostWindow, (unsigned) width, (unsigned) height);
    XFlush (static_cast<Display*> (display));
    return true;
}

unsigned long VstHost::editorChildWindow() const
{
    if (hostWindow == 0)
        return 0;
    auto* d = static_cast<Display*> (display);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long child = 0;
    // XQueryTree lists children bottom to top, so this picks the lowest in stacking order.
    if (XQueryTree (d, hostWindow, &root, &parent, &children, &count) != 0 && count > 0)
        child = children[0];
    if (children != nullptr)
        XFree (children);
    return child;
}

std::vector<std::uint32_t> VstHost::captureEditor (int& width, int& height) const
{
    width = height = 0;
    if (hostWindow == 0)
        return {};
    auto* d = static_cast<Display*> (display);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (d, hostWindow, &attributes) == 0)
        return {};
    // The window must be viewable and on screen, or the server answers with a BadMatch error.
    auto* image = XGetImage (d, hostWindow, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    width = attributes.width;
    height = attributes.height;
    std::vector<std::uint32_t> pixels ((size_t) width * (size_t) height);
    // Rows are packed top to bottom without padding, and alpha is forced opaque: 0x123456 becomes
    // 0xff123456.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[(size_t) y * (size_t) width + (size_t) x] = 0xff000000u | (std::uint32_t) (XGetPixel (image, x, y) & 0xffffffu);
    XDestroyImage (image);
    return pixels;
}

void VstHost::clickEditor (int x, int y, int clicks)
{
    const auto child = static_cast<Window> (editorChildWindow());
    if (child == 0)
        return;
    auto* d = static_cast<Display*> (display);
    // As the X server delivers a real click: a press and a release per click, 30 ms apart, with
    // times that follow the clock (the toolkit counts multiple clicks by them).
    static unsigned long last = 0;
    const auto now = (unsigned long) std::chrono::duration_cast<std::chrono::milliseconds> (
                         std::chrono::steady_clock::now().time_since_epoch()).count();
    // Separate calls stay at least a second apart in event time. If last is 5120 and now is 5200,
    // time starts at 6120 and the first press carries 6150.
    unsigned long time = std::max (now, last + 1000);
    for (int c = 0; c < clicks; ++c)
        for (int type : { ButtonPress, ButtonRelease })
        {
            XEvent e {};
            // X reports the button state from just before the event, so only the release shows
            // button 1 held.
            const unsigned state = type == ButtonRelease ? Button1Mask : 0u;
            e.xbutton = { type, 0, True, d, child, DefaultRootWindow (d), 0, time += 30, x, y, x, y, state, Button1, True };
            XSendEvent (d, child, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        }
    last = time;
    XFlush (d);
}
} // namespace vn::host
