// The editor through the VST 2.4 entry point, shown as a Linux host shows it: an X window of the
// editor's size holding the plug-in's window, idle calls about every 20 to 50 ms. Needs an X
// display (ctest runs under xvfb-run).
#include "support/PluginLoader.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using vn::host::MidiMessageAt;
using vn::host::VstHost;
using namespace std::chrono_literals;

constexpr int idleIntervalMs = 50;

bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

void idleFor (VstHost& plugin, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += idleIntervalMs)
    {
        plugin.idleEditor();
        std::this_thread::sleep_for (std::chrono::milliseconds (idleIntervalMs));
    }
}

// The probe's green (its value 0..255); -1 when the window cannot be read.
int probeGreen (const VstHost& plugin)
{
    int width = 0, height = 0;
    const auto pixels = plugin.captureEditor (width, height);
    if (pixels.empty() || width < 150 || height < 150)
        return -1;
    const auto p = pixels[(size_t) 125 * (size_t) width + 125];
    return (int) ((p >> 8) & 0xff);
}

int indexOf (VstHost& plugin, const std::string& name)
{
    for (int i = 0; i < plugin.numParameters(); ++i)
        if (plugin.parameterName (i) == name)
            return i;
    return -1;
}

// A pointer event sent to the plug-in's window, as the X server delivers a real one.
void sendPointer (VstHost& plugin, int type, int x, int y, unsigned long time, unsigned buttons = Button1Mask)
{
    auto* d = static_cast<Display*> (plugin.editorDisplay());
    const auto w = static_cast<Window> (plugin.editorChildWindow());
    XEvent e {};
    if (type == MotionNotify)
    {
        e.xmotion = { MotionNotify, 0, True, d, w, DefaultRootWindow (d), 0, time, x, y, x, y, buttons, NotifyNormal, True };
        XSendEvent (d, w, True, PointerMotionMask | ButtonMotionMask, &e);
    }
    else
    {
        const unsigned state = type == ButtonRelease ? Button1Mask : 0u;
        e.xbutton = { type, 0, True, d, w, DefaultRootWindow (d), 0, time, x, y, x, y, state, Button1, True };
        XSendEvent (d, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush (d);
}

//==============================================================================
TEST (VstEditor, OpensAtItsSizeAsAChildWindowOfTheHostWindow)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";
    auto plugin = vn::test::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    int width = 0, height = 0;
    ASSERT_TRUE (plugin->editorSize (width, height));
    EXPECT_EQ (width, 975);
    EXPECT_EQ (height, 728);

    std::string error;
    ASSERT_TRUE (plugin->openEditor (error)) << error;
    idleFor (*plugin, 200);
    const auto child = plugin->editorChildWindow();
    ASSERT_NE (child, 0u);
    XWindowAttributes attributes {};
    ASSERT_NE (XGetWindowAttributes (static_cast<Display*> (plugin->editorDisplay()), child, &attributes), 0);
    EXPECT_EQ (attributes.width, 975);
    EXPECT_EQ (attributes.height, 728);
    EXPECT_EQ (attributes.map_state, IsViewable);

    plugin->closeEditor();
    EXPECT_FALSE (plugin->isEditorOpen());
}

// The probe build with its editor open and the probe showing its parameter's value.
struct ProbeWindow : testing::Test
{
    std::unique_ptr<VstHost> plugin;
    int index = -1;

    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no X display";
        plugin = vn::test::loadProbePlugin();
        ASSERT_NE (plugin, nullptr);
        index = indexOf (*plugin, "Master Volume");
        ASSERT_GE (index, 0);
        plugin->setParameter (index, 0.5f);
        std::string error;
        ASSERT_TRUE (plugin->openEditor (error)) << error;
        for (int i = 0; i < 40 && probeGreen (*plugin) != 128; ++i)
            idleFor (*plugin, idleIntervalMs);
        ASSERT_EQ (probeGreen (*plugin), 128) << "the probe never showed the opening value";
        // The whole window paints itself first (every control's opening value); the test's
        // three ticks count from a settled window.
        idleFor (*plugin, 10 * idleIntervalMs);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->closeEditor();
    }
};

// The host sets the probe's parameter; the probe shows it within three idle ticks (the
// sanitizers' builds run several times slower and are given more).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int idleTicksToShow = 20;
#else
constexpr int idleTicksToShow = 3;
#endif

TEST_F (ProbeWindow, AHostValueReachesTheProbeControlWithinThreeIdleTicks)
{
    for (const float value : { 0.2f, 0.8f, 0.4f, 0.6f })
    {
        plugin->setParameter (index, value);
        int ticks = 0;
        while (ticks < idleTicksToShow && probeGreen (*plugin) != (int) std::lround (value * 255.0f))
        {
            idleFor (*plugin, idleIntervalMs);
            ++ticks;
        }
        EXPECT_EQ (probeGreen (*plugin), (int) std::lround (value * 255.0f)) << "not shown after three idle ticks";
    }
}

// A drag of 30 pixels up on the probe: the host hears the gesture begin, the new values and
// the gesture end, and reads the last value back.
TEST_F (ProbeWindow, ADragOnTheProbeControlIsAGestureAtTheHost)
{
    plugin->recordAutomation (true);
    unsigned long time = 1000;
    sendPointer (*plugin, ButtonPress, 125, 125, time);
    idleFor (*plugin, idleIntervalMs);
    for (int y = 120; y >= 95; y -= 5)
    {
        sendPointer (*plugin, MotionNotify, 125, y, time += 20);
        idleFor (*plugin, idleIntervalMs);
    }
    sendPointer (*plugin, ButtonRelease, 125, 95, time += 20);
    // The plug-in reads its X events only while the host idles it, and only when its connection
    // has news: events its own requests already queued wait for the next one, which a real
    // pointer would send (a move after the release).
    std::vector<VstHost::EditCall> calls;
    for (int i = 0; i < 40 && (calls.empty() || calls.back().kind != "end"); ++i)
    {
        idleFor (*plugin, idleIntervalMs);
        sendPointer (*plugin, MotionNotify, 126, 95, time += 20, 0);
        for (auto& call : plugin->takeEditCalls())
            calls.push_back (call);
    }
    plugin->recordAutomation (false);

    ASSERT_GE (calls.size(), 3u);
    EXPECT_EQ (calls.front().kind, "begin");
    EXPECT_EQ (calls.front().index, index);
    EXPECT_EQ (calls.back().kind, "end");
    EXPECT_EQ (calls.back().index, index);
    for (size_t i = 1; i + 1 < calls.size(); ++i)
    {
        EXPECT_EQ (calls[i].kind, "automate");
        EXPECT_EQ (calls[i].index, index);
    }
    EXPECT_NEAR (calls[calls.size() - 2].value, 0.8f, 1.0e-5f);
    EXPECT_NEAR (plugin->getParameter (index), 0.8f, 1.0e-5f);
}

// The editor opens and closes five times while another thread renders notes (run under
// AddressSanitizer and ThreadSanitizer too).
TEST (VstEditor, FiveOpenAndCloseCyclesWithAudioRunning)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";
    auto plugin = vn::test::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->start (48000.0, 256);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        std::vector<float> left (256), right (256);
        std::vector<MidiMessageAt> on { { 0, { 0x90, 60, 100 } }, { 10, { 0x90, 67, 90 } }, { 20, { 0xB0, 1, 64 } } };
        std::vector<MidiMessageAt> off { { 0, { 0x80, 60, 0 } }, { 5, { 0x80, 67, 0 } } };
        const std::vector<MidiMessageAt> none;
        for (int block = 0; ! stop; ++block)
            plugin->process (block % 200 == 0 ? on : (block % 200 == 100 ? off : none), left.data(), right.data(), 256);
    });
    for (int cycle = 0; cycle < 5; ++cycle)
    {
        std::string error;
        ASSERT_TRUE (plugin->openEditor (error)) << error;
        idleFor (*plugin, 200);
        EXPECT_NE (plugin->editorChildWindow(), 0u);
        plugin->closeEditor();
        idleFor (*plugin, 50);
    }
    stop = true;
    audio.join();
    plugin->stop();
}
} // namespace
