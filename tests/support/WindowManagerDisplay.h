#pragma once

// A display of the test program's own with a window manager on it, and real input through the X
// server's test extension. Under a click-to-focus window manager (as on Linux desktops) a click
// on a window that has not the focus first moves the focus, before the press reaches the window;
// the shared test display has none, so tests of that order need this one.
#include <gtest/gtest.h>

#include <sys/types.h>

namespace vn::test
{
/*  Starts a fresh Xvfb and openbox on it and points DISPLAY there, before anything in the program
    opens the display (register it with AddGlobalTestEnvironment ahead of any other GUI set-up).
    Ends both on tear-down. Fails the program's tests when either cannot be started.
*/
class WindowManagerDisplay : public testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    pid_t server = -1;
    pid_t windowManager = -1;
};

// The X server's own pointer: moved to a place of the screen, then a left press and release, as a
// mouse would (the window manager sees it first). Safe from any thread.
void realClickAt (int screenX, int screenY);

// Where the top left corner of the X window lies on the screen.
void screenPositionOf (unsigned long window, int& x, int& y);

// A plain top-level window of another program, mapped and managed by the window manager, at
// the given place; clicking it takes the focus from the plug-in. Returns its id; 0 when none.
unsigned long openOtherWindow (int x, int y, int width, int height);
void closeOtherWindow (unsigned long window);
} // namespace vn::test
