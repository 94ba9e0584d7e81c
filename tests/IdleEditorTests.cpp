// The open window when nobody touches it: with notes playing and the ticks running it paints
// nothing, a change paints the control that shows it and no more, and a long info text that
// rests at one end of its scroll paints nothing until it moves. Through the window's real
// repaint path on the X display (the test runs under xvfb-run): a transparent recorder lies over
// the whole window, so every area the window repaints is painted through it as well.
#include "controls/InfoLabel.h"
#include "controls/KnobUnit.h"
#include "support/DesktopInput.h"
#include "support/SynthWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using namespace vn;

[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new test::GuiEnvironment);

// Paints nothing; keeps the area of every paint it is asked for, in the window's coordinates.
class PaintRecorder : public juce::Component
{
public:
    PaintRecorder()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }

    void paint (juce::Graphics& g) override { painted.push_back (g.getClipBounds()); }

    juce::Rectangle<int> paintedArea() const
    {
        juce::Rectangle<int> area;
        for (const auto& r : painted)
            area = area.isEmpty() ? r : area.getUnion (r);
        return area;
    }

    std::vector<juce::Rectangle<int>> painted;
};

int indexOf (AudioProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < processor.getNumParameters(); ++i)
        if (processor.getParameterName (i) == name)
            return i;
    return -1;
}

// The synth window on the desktop with the pointer parked outside it, 8 notes held and rendered
// in real time on an audio thread of its own.
class IdleWindow : public testing::Test
{
protected:
    IdleWindow()
    {
        processor = test::makeSynthOnFreshLibrary();
        editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (0);
        editor->setVisible (true);
        recorder.setBounds (editor->getLocalBounds());
        editor->addAndMakeVisible (recorder);
        test::parkRealPointer();
        audio = std::thread ([this] { play(); });
        // Opened, every value delivered and the whole window painted.
        EXPECT_TRUE (test::runUntil ([this] { return ! recorder.painted.empty(); }));
        test::pump (1000);
        recorder.painted.clear();
    }

    ~IdleWindow() override
    {
        stopping = true;
        audio.join();
        editor->removeChildComponent (&recorder);
        editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    void play()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer notes, none;
        for (int i = 0; i < 8; ++i)
            notes.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * i, (juce::uint8) 100), 0);
        const auto start = std::chrono::steady_clock::now();
        for (int block = 0; ! stopping; ++block)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds (block * 512 * 1000000LL / 48000));
            processor->processBlock (buffer, block == 0 ? notes : none);
        }
    }

    std::unique_ptr<AudioProcessor> processor;
    std::unique_ptr<AudioEditor> editor;
    PaintRecorder recorder;
    std::atomic<bool> stopping { false };
    std::thread audio;
};

TEST_F (IdleWindow, NothingChangedPaintsNothingWhileNotesPlayAndTheTicksRun)
{
    ASSERT_TRUE (editor->isTimerRunning());
    test::pump (1500);  // about 25 ticks of the editor and of its event dispatcher
    EXPECT_TRUE (recorder.painted.empty()) << recorder.painted.size() << " paints, over " << recorder.paintedArea().toString();
}

TEST_F (IdleWindow, AHostValuePaintsTheKnobThatShowsItAndNothingElse)
{
    const int index = indexOf (*processor, "Cutoff 1");
    ASSERT_GE (index, 0);
    const auto& controls = editor->getParameterControls (index);
    ASSERT_FALSE (controls.empty());
    auto* unit = dynamic_cast<KnobUnit*> (controls[0]);
    ASSERT_NE (unit, nullptr);
    const auto unitArea = editor->getLocalArea (unit->getParentComponent(), unit->getBounds());

    // The first change also marks the preset name as modified; the second changes the knob alone.
    const float start = processor->getParameter (index) < 0.5f ? 0.9f : 0.1f;
    processor->setParameter (index, start);
    ASSERT_TRUE (test::runUntil ([this] { return ! recorder.painted.empty(); }));
    test::pump (300);
    recorder.painted.clear();
    processor->setParameter (index, 1.0f - start);
    ASSERT_TRUE (test::runUntil ([this] { return ! recorder.painted.empty(); }));
    test::pump (300);
    EXPECT_TRUE (unitArea.contains (recorder.paintedArea())) << recorder.paintedArea().toString() << " outside "
                                                             << unitArea.toString();
}

TEST_F (IdleWindow, ALongInfoTextPaintsNothingWhileItRestsAndOnlyItsLineOnceItMoves)
{
    auto& info = editor->getInfoLabel();
    const auto infoArea = editor->getLocalArea (info.getParentComponent(), info.getBounds());
    juce::StringArray lines;
    for (int i = 0; i < 12; ++i)
        lines.add ("Status line " + juce::String (i + 1) + " of a text taller than the info line.");
    editor->postStatusText (lines.joinIntoString ("\n"));
    ASSERT_TRUE (test::runUntil ([this] { return ! recorder.painted.empty(); }));
    ASSERT_TRUE (info.getNeedsScrolling());

    // It rests at the top for 50 ticks before the first pixel of rise.
    test::pump (200);
    recorder.painted.clear();
    test::pump (1000);
    EXPECT_TRUE (recorder.painted.empty()) << recorder.painted.size() << " paints while the text rests";

    ASSERT_TRUE (test::runUntil ([&] { return info.getTextTop() < 0; }, 6000));
    recorder.painted.clear();
    test::pump (1000);
    EXPECT_FALSE (recorder.painted.empty());
    EXPECT_TRUE (infoArea.contains (recorder.paintedArea())) << recorder.paintedArea().toString() << " outside "
                                                             << infoArea.toString();
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
