// The built plug-in in a host under X: a point of the drawn wave dragged with the pointer
// reaches the host as gestures on its parameters, changes the sound, and the rendered line
// follows once the wave's tables are rebuilt.
#include "core/HostParameterList.h"
#include "core/Port.h"
#include "support/PluginLoader.h"
#include "synth/WaveData.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
using vn::host::VstHost;

int indexOf (const char* name)
{
    const int i = vn::HostParameterList::indexOf (name);
    EXPECT_GE (i, 0) << name;
    return i;
}

// Idle calls for about the given time: the editor's timers, events and repaints run in them.
void idleFor (VstHost& host, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        host.idleEditor();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

// Blocks of silence, so that changed waves finish their two-block rebuild.
void renderBlocks (VstHost& host, int blocks)
{
    std::vector<float> left (512), right (512);
    for (int b = 0; b < blocks; ++b)
        host.process ({}, left.data(), right.data(), 512);
}

// The first 8 blocks of a note, as one signal.
std::vector<float> renderNote (VstHost& host)
{
    std::vector<float> out, left (512), right (512);
    for (int b = 0; b < 8; ++b)
    {
        std::vector<vn::host::MidiMessageAt> events;
        if (b == 0)
            events.push_back ({ 0, { 0x90, 60, 100 } });
        host.process (events, left.data(), right.data(), 512);
        out.insert (out.end(), left.begin(), left.end());
    }
    host.process ({ { 0, { 0x80, 60, 0 } } }, left.data(), right.data(), 512);
    renderBlocks (host, 40);  // the release dies away
    return out;
}

class PointerOnDisplay
{
public:
    explicit PointerOnDisplay (Display* d) : display (d) {}
    void moveTo (int x, int y) { XTestFakeMotionEvent (display, -1, x, y, 0), XFlush (display); }
    void button (bool down) { XTestFakeButtonEvent (display, 1, down ? True : False, 0), XFlush (display); }

private:
    Display* display;
};

TEST (WaveEditorHost, ADraggedPointReachesTheHostTheSoundAndTheLine)
{
    auto host = vn::test::loadPlugin();
    ASSERT_NE (host, nullptr);
    host->start (48000.0, 512);

    // OSC 1 plays wave 1 in both cells; the wave editor shows it.
    host->setParameter (indexOf ("OSC 1 Wave 1"), vn::valueFromStepIndex (1, 12));
    host->setParameter (indexOf ("OSC 1 Wave 2"), vn::valueFromStepIndex (1, 12));
    host->setParameter (indexOf ("Visible Wave"), 0.0f);
    renderBlocks (*host, 3);
    const auto before = renderNote (*host);

    std::string error;
    ASSERT_TRUE (host->openEditor (error)) << error;
    auto* display = static_cast<Display*> (host->editorDisplay());
    idleFor (*host, 400);

    // The first point of wave 1, at its pixel inside the wave editor at (30, 46).
    vn::WaveData indices;
    indices.assignParameterIndices (indexOf ("Wave1.1 X"));
    int slot = 0;
    while (slot < 40 && host->getParameter (indices.typeIndex[0][slot]) == 0.0f)
        ++slot;
    ASSERT_LT (slot, 40);
    const int x = std::min (8191, (int) (host->getParameter (indices.xIndex[0][slot]) * 8192.0f + 0.00001f));
    const float y = host->getParameter (indices.yIndex[0][slot]);
    const int px = 30 + (int) (786.0f * (float) x / 8192.0f + 72.0f + 0.01f);
    const int py = 46 + (int) (173.0f * (1.0f - y) + 7.0f);
    const int dy = py - 46 < 93 ? 40 : -40;

    int width = 0, height = 0;
    const auto picture = host->captureEditor (width, height);
    ASSERT_EQ (width, 975);

    host->recordAutomation (true);
    PointerOnDisplay pointer (display);
    pointer.moveTo (px, py);
    idleFor (*host, 100);
    pointer.button (true);
    idleFor (*host, 100);
    for (int k = 1; k <= 4; ++k)
    {
        pointer.moveTo (px + k, py + dy * k / 4);
        idleFor (*host, 60);
    }
    pointer.button (false);
    idleFor (*host, 150);
    host->recordAutomation (false);

    // Only the point's x and y moved, each in whole gestures: begin, automate, end.
    const auto calls = host->takeEditCalls();
    bool sawX = false, sawY = false;
    ASSERT_FALSE (calls.empty());
    ASSERT_EQ (calls.size() % 3, 0u);
    for (size_t k = 0; k < calls.size(); k += 3)
    {
        const int index = calls[k].index;
        EXPECT_TRUE (index == indices.xIndex[0][slot] || index == indices.yIndex[0][slot]) << index;
        EXPECT_EQ (calls[k].kind, "begin");
        EXPECT_EQ (calls[k + 1].kind, "automate");
        EXPECT_EQ (calls[k + 1].index, index);
        EXPECT_EQ (calls[k + 2].kind, "end");
        EXPECT_EQ (calls[k + 2].index, index);
        sawX = sawX || index == indices.xIndex[0][slot];
        sawY = sawY || index == indices.yIndex[0][slot];
    }
    EXPECT_TRUE (sawX);
    EXPECT_TRUE (sawY);
    EXPECT_NEAR (host->getParameter (indices.yIndex[0][slot]), y - (float) dy / 173.0f, 0.02f);

    // Before the tables are rebuilt only the handle moved; the line moves after event 72.
    const auto handleMoved = host->captureEditor (width, height);
    renderBlocks (*host, 3);
    idleFor (*host, 300);
    const auto lineMoved = host->captureEditor (width, height);
    const int column = px - 12;
    int changed = 0;
    for (int row = 46; row < 46 + 187; ++row)
        changed += lineMoved[(size_t) (row * width + column)] != handleMoved[(size_t) (row * width + column)] ? 1 : 0;
    EXPECT_GT (changed, 3);
    int handleChanges = 0;
    for (size_t i = 0; i < picture.size(); ++i)
        handleChanges += picture[i] != handleMoved[i] ? 1 : 0;
    EXPECT_GT (handleChanges, 20);

    host->closeEditor();
    EXPECT_NE (renderNote (*host), before);
}
} // namespace
