/*
 * Runs an X server and a window manager as child processes and acts on that display through Xlib.
 * Set-up goes in strict order: server, DISPLAY, window manager, then a wait until the manager has
 * announced itself. Clicks and position queries each open a short-lived connection, while the
 * other program's windows share one that stays open, because the X server by default destroys a
 * client's windows when its connection closes.
 */
#include "support/WindowManagerDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace vn::test
{
namespace
{
// Returns the child's id, or -1 when fork fails. A program that cannot be executed shows only as a
// child exiting with 127, so SetUp looks for signs of life instead.
pid_t startProgram (const std::vector<std::string>& arguments)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: quiet, then the program.
    if (const int devNull = open ("/dev/null", O_WRONLY); devNull >= 0)
    {
        // Only output and error are redirected. Other descriptors survive the exec, which is how
        // Xvfb can write to the pipe's end.
        dup2 (devNull, STDOUT_FILENO);
        dup2 (devNull, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    execvp (argv[0], argv.data());
    // Unlike exit, this skips the atexit handlers copied from the parent, such as one that deletes
    // a temporary home.
    _exit (127);
}

void stop (pid_t& pid)
{
    // kill treats 0 and negative values as groups of processes, so an id that was never started
    // must not reach it. The reset to -1 below makes a second stop do nothing.
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    waitpid (pid, nullptr, 0);
    pid = -1;
}

bool windowManagerRuns (Display* display)
{
    const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The call also succeeds when the property is absent, so the item count must be checked too.
    const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type,
                                           &format, &count, &after, &data)
                           == Success
                       && count == 1;
    if (data != nullptr)
        XFree (data);
    return found;
}

// One connection per call: callers may be on any thread.
struct Connection
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* display;
};
} // namespace

void WindowManagerDisplay::SetUp()
{
    int fds[2] = { -1, -1 };
    ASSERT_EQ (pipe (fds), 0);
    // Xvfb writes the number of a free display to the given descriptor once it accepts connections.
    server = startProgram ({ "Xvfb", "-displayfd", std::to_string (fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp" });
    // With the parent's copy of the write end closed, the read loop sees end of file if Xvfb dies,
    // rather than waiting forever.
    close (fds[1]);
    std::string number;
    char c = 0;
    while (read (fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close (fds[0]);
    ASSERT_FALSE (number.empty()) << "Xvfb did not start (scripts/setup.sh installs it)";
    // Must precede openbox and the connection below, which both find the display through this
    // variable. A line "7" becomes ":7".
    setenv ("DISPLAY", (":" + number).c_str(), 1);

    windowManager = startProgram ({ "openbox", "--sm-disable" });
    Connection connection;
    ASSERT_NE (connection.display, nullptr);
    // Waits at most 200 times 25 ms, about 5 seconds.
    for (int i = 0; i < 200 && ! windowManagerRuns (connection.display); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (25));
    ASSERT_TRUE (windowManagerRuns (connection.display)) << "openbox did not start (scripts/setup.sh installs it)";
}

void WindowManagerDisplay::TearDown()
{
    // The window manager ends first, while its server is still running.
    stop (windowManager);
    stop (server);
}

void realClickAt (int screenX, int screenY)
{
    Connection connection;
    auto* d = connection.display;
    if (d == nullptr)
        return;
    // Screen -1 means the one the pointer is on. Each XSync waits until the server has handled the
    // request, and the pauses leave other clients time to react.
    XTestFakeMotionEvent (d, -1, screenX, screenY, 0);
    XSync (d, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    XTestFakeButtonEvent (d, 1, True, 0);
    XSync (d, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (40));
    XTestFakeButtonEvent (d, 1, False, 0);
    XSync (d, False);
}

void screenPositionOf (unsigned long window, int& x, int& y)
{
    Connection connection;
    // Both results stay 0 when no display opens.
    x = y = 0;
    Window child = 0;
    if (connection.display != nullptr)
        XTranslateCoordinates (connection.display, (Window) window, DefaultRootWindow (connection.display), 0, 0, &x, &y,
                               &child);
}

namespace
{
// The other program's windows live on a connection kept open with them.
Display* otherProgram()
{
    // Opened at first use, so DISPLAY must already name the wanted server by then.
    static Display* display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

unsigned long openOtherWindow (int x, int y, int width, int height)
{
    auto* d = otherProgram();
    if (d == nullptr)
        return 0;
    const int screen = DefaultScreen (d);
    const Window w = XCreateSimpleWindow (d, RootWindow (d, screen), x, y, (unsigned) width, (unsigned) height, 0,
                                          WhitePixel (d, screen), WhitePixel (d, screen));
    // Placed where asked, not where the window manager would put it.
    XSizeHints hints {};
    hints.flags = USPosition | PPosition;
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints (d, w, &hints);
    XMapWindow (d, w);
    XSync (d, False);
    return w;
}

void closeOtherWindow (unsigned long window)
{
    if (auto* d = otherProgram(); d != nullptr && window != 0)
    {
        XDestroyWindow (d, (Window) window);
        XSync (d, False);
    }
}
} // namespace vn::test
