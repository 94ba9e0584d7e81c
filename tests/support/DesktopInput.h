#pragma once

// Synthetic pointer and key input through a component's window (its peer), and a message loop
// that runs scripted steps, for tests of components on the desktop under Xvfb.

#include "core/Event.h"
#include "core/EventResponder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vn::test
{
// Creates the window-manager atoms that JUCE only looks up (without a window manager, as under
// Xvfb, they do not exist and JUCE's first window fails with BadAtom). Keeps its own connection
// to the display open, so the server keeps them while the program runs. Also leaves X errors
// ignored after JUCE's windowing has shut down.
void internWindowManagerAtoms();

/*  Moves the display's real pointer to the screen's bottom-right corner, outside the test windows,
    and waits until the server has done it. With no window under it, the display sends no crossing
    events of its own (a window mapped or lifted under the pointer would get one), so only the
    synthetic input below moves the hover. Returns the corner, in screen pixels.
*/
juce::Point<int> parkRealPointer();

// One GUI initialiser for the whole test program (register with AddGlobalTestEnvironment).
class GuiEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        internWindowManagerAtoms();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

inline void sendMouse (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
{
    auto* peer = target.getPeer();
    ASSERT_NE (peer, nullptr) << "the component is not on the desktop";
    const auto inPeer = peer->globalToLocal (target.localPointToGlobal (local).toFloat());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
}

inline void movePointer (juce::Component& target, juce::Point<int> local)
{
    sendMouse (target, local, {});
}

// Moves there, presses and releases the left button.
inline void clickAt (juce::Component& target, juce::Point<int> local)
{
    sendMouse (target, local, {});
    sendMouse (target, local, juce::ModifierKeys::leftButtonModifier);
    sendMouse (target, local, {});
}

inline void clickCentre (juce::Component& target)
{
    clickAt (target, target.getLocalBounds().getCentre());
}

// Moves to the centre and presses the left button, leaving it down: for a press whose handler
// may delete the window (a release sent afterwards would go to a window that is gone).
inline void pressOnly (juce::Component& target)
{
    const auto centre = target.getLocalBounds().getCentre();
    sendMouse (target, centre, {});
    sendMouse (target, centre, juce::ModifierKeys::leftButtonModifier);
}

// A key press as the window with the keyboard focus gets it.
inline void pressKey (const juce::KeyPress& key)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr) << "nothing has the keyboard focus";
    ASSERT_NE (focused->getPeer(), nullptr);
    focused->getPeer()->handleKeyPress (key);
}

inline void typeText (const juce::String& text)
{
    for (auto c : text)
        pressKey (juce::KeyPress ((int) c, {}, c));
}

// Runs the message loop until the predicate holds or the time is up; true when it held.
inline bool runUntil (const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

inline void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/*  Steps run one after the other from the message loop (every 40 ms), typically while a modal
    loop is open. Once the last has run, any modal component still open after a grace time is
    cancelled, so a dialog that does not close fails its test instead of hanging it.
*/
class ScriptedSteps : private juce::Timer
{
public:
    explicit ScriptedSteps (std::vector<std::function<void()>> s) : steps (std::move (s)) { startTimer (40); }
    ~ScriptedSteps() override { stopTimer(); }

    bool timedOut() const noexcept { return cancelled; }

private:
    void timerCallback() override
    {
        if (next < steps.size())
        {
            steps[next++]();
            return;
        }
        if (++idleTicks > 75)
        {
            stopTimer();
            if (auto* manager = juce::ModalComponentManager::getInstance(); manager->getNumModalComponents() > 0)
            {
                cancelled = true;
                for (int i = manager->getNumModalComponents(); --i >= 0;)
                    if (auto* modal = manager->getModalComponent (i))
                        modal->exitModalState (0);
            }
        }
    }

    std::vector<std::function<void()>> steps;
    size_t next = 0;
    int idleTicks = 0;
    bool cancelled = false;
};

// How many pixels of the area are light (text on a dark band, say).
inline int countLightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
    return n;
}

// Calls the function every 40 ms from the message loop, nested modal loops included.
class Repeating : private juce::Timer
{
public:
    explicit Repeating (std::function<void()> f) : function (std::move (f)) { startTimer (40); }
    ~Repeating() override { stopTimer(); }

private:
    void timerCallback() override { function(); }
    std::function<void()> function;
};

// Keeps every event delivered to it, with its payload.
class EventCapture : public EventResponder
{
public:
    struct Entry
    {
        int type;
        int id;
        int value;
        int value2;
        juce::String text;
    };

    void handleEvent (const Event& e) override
    {
        Entry entry { e.type, e.id, 0, 0, {} };
        if (e.type == intEventType)
        {
            entry.value = static_cast<const IntEvent&> (e).value;
            entry.value2 = static_cast<const IntEvent&> (e).value2;
        }
        else if (e.type == stringEventType)
            entry.text = static_cast<const StringEvent&> (e).text;
        else if (e.type == midiLearnEventType)
        {
            entry.value = static_cast<const MidiLearnEvent&> (e).cc;
            entry.value2 = static_cast<const MidiLearnEvent&> (e).parameterIndex;
        }
        entries.push_back (entry);
    }

    int count (int type, int id) const
    {
        int n = 0;
        for (const auto& e : entries)
            n += (e.type == type && e.id == id) ? 1 : 0;
        return n;
    }

    std::vector<Entry> entries;
};
} // namespace vn::test
