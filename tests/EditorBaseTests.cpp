// The editor base: its parameter ring and tick, the control registry, the forwards to the
// processor and the host, the events it handles itself, and its teardown.
#include "support/EditorFixtures.h"

#include "core/EventDispatcher.h"
#include "core/EventIds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace vn;
using namespace vn::test;
using Log = std::vector<std::string>;

// An editor open on the recording test processor (parameters 0 stepped, 1 continuous, ...),
// with what the opening pushed already delivered.
struct EditorBase : OpenProbeEditor
{
    // A reference to the processor's own log. Probe controls and the editor write to the same
    // list, which is what lets a test check their order relative to each other.
    Log& seen = processor.editorLog;

    void SetUp() override
    {
        editor->tick();
        seen.clear();
    }

    // Only creates the control; the test keeps ownership and registers it itself. The name becomes
    // the prefix of the control's log lines, as in "a.value(0.5)".
    std::unique_ptr<ProbeControl> probe (int index, const std::string& name, bool learnable = false)
    {
        return std::make_unique<ProbeControl> (editor.get(), index, seen, name, juce::String(), false, learnable);
    }
};

// What the host hears of the processor (the VST wrapper listens the same way).
struct HostListener : juce::AudioProcessorListener
{
    // Gestures and value changes share one list so that their order can be checked, not just their
    // number.
    Log calls;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        calls.push_back ("automate(" + std::to_string (index) + "," + formatValue (value) + ")");
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        calls.push_back ("begin(" + std::to_string (index) + ")");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        calls.push_back ("end(" + std::to_string (index) + ")");
    }
};

//==============================================================================
TEST_F (EditorBase, OpensAsAFrameOfTheWindowSizeLinkedBothWaysWithTheProcessorBus)
{
    EXPECT_EQ (editor->getWidth(), 975);
    EXPECT_EQ (editor->getHeight(), 728);
    // Queued mode is why the tests call tick after posting: an event that reaches this dispatcher
    // waits there until then.
    EXPECT_EQ (editor->getEventDispatcher()->getMode(), EventDispatcher::queued);
    EXPECT_EQ (editor->getEventDispatcher()->getForwardDispatcher(), processor.dispatcher);
    EXPECT_EQ (processor.dispatcher->getForwardDispatcher(), editor->getEventDispatcher());
    EXPECT_EQ (processor.getOpenEditor(), static_cast<EditorInterface*> (editor.get()));
    // Until finishLayout starts the timer, ticks come only from the test, so deliveries happen at
    // known points.
    EXPECT_FALSE (editor->isTimerRunning());

    // finishLayout starts the tick and greets the info line; the text crosses to the processor
    // side at the editor dispatcher's next tick.
    EventRecorder infoLine (processor.dispatcher, log);
    // Listens on the processor's dispatcher, not the editor's, so the text is seen only if it
    // crosses the link between the two.
    infoLine.listen (stringEventType, eventids::infoText);
    log.take();
    editor->finishLayout();
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_TRUE (log.take().empty());
    editor->tick();
    EXPECT_EQ (log.take(), (Log { "event 2 \"Polyra 2.1.2\n\nClick the Vantorel logo for additional information.\"" }));
}

TEST_F (EditorBase, TheFirstTickAfterOpeningBringsEveryParameterInIndexOrder)
{
    // The values are set while no editor is open, so what arrives later can only come from the
    // opening itself.
    editor.reset();
    processor.setParameter (0, 1.0f);
    processor.setParameter (1, 0.25f);
    processor.setParameter (3, 0.5f);
    processor.setParameter (4, 0.75f);
    processor.setParameter (5, 0.125f);
    processor.setParameter (6, 0.5f);
    editor.reset (processor.openProbe());
    editor->tick();
    // Parameter 2 was never set here and still arrives, as 0: opening sends the full list, not
    // just changes. Stepped parameters come as a step number, so parameter 0 at 1.0 is delivered
    // as step 2.
    EXPECT_EQ (seen, (Log { "editor.int(0,2)", "editor.value(1,0.25)", "editor.int(2,0)", "editor.value(3,0.5)",
                            "editor.value(4,0.75)", "editor.value(5,0.125)", "editor.int(6,2)" }));
}

TEST_F (EditorBase, RingKeepsItsLastSlotDropsTheNextPushAndDeliversInPushOrder)
{
    const int capacity = static_cast<int> (EditorInterface::parameterQueueCapacity);
    ASSERT_EQ (capacity, 3733);
    // Alternates the two kinds of push to show that they share one ring and one order.
    for (int i = 0; i < capacity; ++i)
        if (i % 2 == 0)
            editor->queueParameterIntChange (i, i % 5);
        else
            editor->queueParameterValueChange (i, 0.5f);
    EXPECT_EQ (editor->getNumQueuedParameters(), 3733u);
    // The ring is full, so both kinds of push are dropped without a trace. Neither overwrites an
    // entry that is already waiting.
    editor->queueParameterValueChange (99999, 1.0f);
    editor->queueParameterIntChange (99998, 1);
    EXPECT_EQ (editor->getNumQueuedParameters(), 3733u);

    // A single tick empties the whole ring, however full it is.
    editor->tick();
    ASSERT_EQ (seen.size(), 3733u);
    for (int i = 0; i < capacity; ++i)
        ASSERT_EQ (seen[(size_t) i], i % 2 == 0 ? "editor.int(" + std::to_string (i) + "," + std::to_string (i % 5) + ")"
                                                : "editor.value(" + std::to_string (i) + ",0.5)");
    // Index 3732 is even, hence stepped, and 3732 % 5 is 2. Finding it at the back proves that the
    // last slot is usable.
    EXPECT_EQ (seen.back(), "editor.int(3732,2)");

    // Drained, the ring takes pushes again across its wrap-around.
    seen.clear();
    // All ten pushes go to the same parameter, and all ten must arrive: changes to one index are
    // not merged.
    for (int i = 0; i < 10; ++i)
        editor->queueParameterValueChange (1, (float) i / 10.0f);
    editor->tick();
    EXPECT_EQ (seen.size(), 10u);
    EXPECT_EQ (seen.front(), "editor.value(1,0)");
    EXPECT_EQ (seen.back(), "editor.value(1,0.9)");
}

// Each case registers controls (name, index) in order, then pushes entries and ticks once.
TEST_F (EditorBase, RegistryDeliversToEveryControlOfAnIndexInRegistrationOrderThenToTheEditor)
{
    struct Entry
    {
        // The stepped flag decides which of the two numbers is pushed: step when true, value when
        // false.
        int index;
        bool stepped;
        float value;
        int step;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, int>> registrations;
        std::vector<Entry> entries;
        Log expected;
    };
    // A control registered twice under one index is told once, while one registered under two
    // indices hears both. The editor's own line follows the controls' lines for each entry, not at
    // the end of the tick.
    const std::vector<Case> cases = {
        { "one control, continuous", { { "a", 1 } }, { { 1, false, 0.5f, 0 } }, { "a.value(0.5)", "editor.value(1,0.5)" } },
        { "one control, stepped", { { "a", 0 } }, { { 0, true, 0.0f, 2 } }, { "a.int(2)", "editor.int(0,2)" } },
        { "registered twice under one index", { { "a", 1 }, { "a", 1 } }, { { 1, false, 0.25f, 0 } },
          { "a.value(0.25)", "editor.value(1,0.25)" } },
        { "one control under two indices", { { "a", 1 }, { "a", 3 } }, { { 1, false, 0.25f, 0 }, { 3, false, 0.75f, 0 } },
          { "a.value(0.25)", "editor.value(1,0.25)", "a.value(0.75)", "editor.value(3,0.75)" } },
        { "registration order", { { "b", 1 }, { "a", 1 } }, { { 1, false, 0.5f, 0 } },
          { "b.value(0.5)", "a.value(0.5)", "editor.value(1,0.5)" } },
        { "an index without controls", { { "a", 1 } }, { { 4, false, 0.5f, 0 } }, { "editor.value(4,0.5)" } },
        { "two changes before a tick", { { "a", 1 } }, { { 1, false, 0.25f, 0 }, { 1, false, 0.75f, 0 } },
          { "a.value(0.25)", "editor.value(1,0.25)", "a.value(0.75)", "editor.value(1,0.75)" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new editor for each case starts with an empty registry, so no control of an earlier
        // case can answer.
        editor.reset (processor.openProbe());
        editor->tick();
        seen.clear();
        std::map<std::string, std::unique_ptr<ProbeControl>> controls;
        for (const auto& [name, index] : c.registrations)
        {
            auto& control = controls[name];
            // A name that comes up again reuses the same control, which is how the duplicate cases
            // are built. Its own index is -1, so the index passed to registerControl alone decides
            // what it hears.
            if (control == nullptr)
                control = probe (-1, name);
            editor->registerControl (index, control.get());
        }
        for (const auto& e : c.entries)
            if (e.stepped)
                editor->queueParameterIntChange (e.index, e.step);
            else
                editor->queueParameterValueChange (e.index, e.value);
        editor->tick();
        EXPECT_EQ (seen, c.expected);
        // The editor goes first, while the map still owns the controls, because the registry holds
        // plain pointers to them.
        editor.reset();
    }
}

TEST_F (EditorBase, RegisteringByTheControlsOwnIndexAndShowingOrEnablingAllOfAnIndex)
{
    auto a = probe (1, "a");
    auto b = probe (1, "b");
    auto other = probe (3, "other");
    editor->registerControl (a.get());
    editor->registerControl (b.get());
    editor->registerControl (other.get());
    // The list keeps registration order and leaves out the control of parameter 3.
    ASSERT_EQ (editor->getParameterControls (1), (std::vector<AudioControl*> { a.get(), b.get() }));
    EXPECT_TRUE (editor->getParameterControls (42).empty());

    // JUCE components start hidden, so a visible control here was shown by this call, and the
    // other one, still hidden, was not reached.
    editor->setParameterControlsVisible (1, true);
    EXPECT_TRUE (a->isVisible() && b->isVisible());
    EXPECT_FALSE (other->isVisible());

    // A macro without targets disables its knob's controls (124), one with targets enables them
    // again (123); both travel the bus from the processor side.
    processor.postIntEvent (eventids::macroTargetUnmarked, 1);
    // Still enabled: the event has been posted but waits in the editor's queue until the tick.
    EXPECT_TRUE (a->isEnabled());
    editor->tick();
    EXPECT_FALSE (a->isEnabled() || b->isEnabled());
    EXPECT_TRUE (other->isEnabled());
    processor.postIntEvent (eventids::macroTargetMarked, 1);
    editor->tick();
    EXPECT_TRUE (a->isEnabled() && b->isEnabled());
    editor->setParameterControlsEnabled (42, false); // no controls: nothing
}

TEST_F (EditorBase, AnEditGoesToTheProcessorAndTheHostAndComesBackOnlyAtTheNextTick)
{
    HostListener host;
    processor.addListener (&host);
    auto knob = probe (1, "knob");
    editor->registerControl (knob.get());

    // Without an index argument the knob uses its own parameter, 1. The later call names parameter
    // 0 explicitly.
    knob->beginParameterChangeGesture();
    knob->setParameterNotifyingHost (0.25f);
    knob->endParameterChangeGesture();
    knob->setParameterNotifyingHost (0, 0.5f);
    // The host hears the value as it was sent, 0.5, although parameter 0 then keeps a stepped
    // value.
    EXPECT_EQ (host.calls, (Log { "begin(1)", "automate(1,0.25)", "end(1)", "automate(0,0.5)" }));
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (processor.getParameter (1), 0.25f);
    // Parameter 0 is stepped: 0.5 falls on step 1, which reads back as 1/3. The next tick reports
    // that same step as "editor.int(0,1)".
    EXPECT_FLOAT_EQ (processor.getParameter (0), 1.0f / 3.0f);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    EXPECT_TRUE (seen.empty());

    editor->tick();
    // Parameter 0 has no registered control, so only the editor reports it. The gestures leave no
    // line here because they go to the host alone.
    EXPECT_EQ (seen, (Log { "knob.value(0.25)", "editor.value(1,0.25)", "editor.int(0,1)" }));

    // Gestures for an index outside the list go nowhere.
    host.calls.clear();
    knob->beginParameterChangeGesture (999);
    knob->endParameterChangeGesture (-1);
    EXPECT_TRUE (host.calls.empty());
    // The listener is a local object and the processor outlives it, so it must be removed here.
    // The checks above are all EXPECT, so a failure does not skip this line.
    processor.removeListener (&host);
}

TEST_F (EditorBase, TheTimerDeliversAHostChangeWithinAFewTicks)
{
    auto knob = probe (1, "knob");
    editor->registerControl (knob.get());
    editor->finishLayout();
    // The change comes from a second thread, as a host may send it. It is joined before messages
    // are pumped, so the push is complete by then.
    std::thread host ([this] { processor.setParameter (1, 0.75f); });
    host.join();
    // Waits about a second at most, in steps of 50 ms, and stops as soon as something has arrived.
    for (int i = 0; i < 20 && seen.empty(); ++i)
        pumpMessages (50);
    EXPECT_EQ (seen, (Log { "knob.value(0.75)", "editor.value(1,0.75)" }));
}

//==============================================================================
// The MIDI-learn display stands above the control that asked (centred, truncating), a cell's
// place offset by its group; a second request from the same control hides it.
TEST_F (EditorBase, MidiLearnDisplayStandsAboveTheRequestingControl)
{
    auto* display = new juce::Component();
    // The expected positions below depend on this size: 30 enters the centring and 40 is the
    // distance above the control.
    display->setSize (30, 40);
    editor->setMidiLearnDisplay (display);
    EXPECT_EQ (display->getParentComponent(), editor.get());
    EXPECT_FALSE (display->isVisible());

    juce::Component page;
    juce::Component group;
    // The group carries this ID and lies at (300, 400), the origin that the third case needs added
    // to its control's position.
    group.setComponentID ("cellgroup");
    group.setBounds (300, 400, 100, 50);
    page.addAndMakeVisible (group);

    struct Case
    {
        const char* what;
        juce::Rectangle<int> bounds;
        bool inGroup;
        juce::Point<int> expected;
    };
    // x is the control's left edge plus half the width difference, y its top less 40. First case:
    // 100 + (40 - 30) / 2 = 105. Second: (25 - 30) / 2 truncates to -2, giving 98, where rounding
    // down would give 97. Third: 300 + 10 - 5 = 305 and 400 + 5 - 40 = 365.
    const std::vector<Case> cases = {
        { "wider control", { 100, 200, 40, 20 }, false, { 105, 160 } },
        { "narrower control, odd difference", { 100, 200, 25, 20 }, false, { 98, 160 } },
        { "cell inside its group", { 10, 5, 20, 20 }, true, { 305, 365 } },
    };
    // Responders never unregister, so every control lives until the editor has gone.
    std::vector<std::unique_ptr<ProbeControl>> controls;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        controls.push_back (probe (1, "c", true));
        auto* control = controls.back().get();
        control->setBounds (c.bounds);
        if (c.inGroup)
            group.addAndMakeVisible (*control);
        else
            page.addAndMakeVisible (*control);
        // Learn mode must have reached the control before the click, hence a tick here and another
        // after the click to carry the request to the editor.
        processor.postActionEvent (eventids::midiLearnModeOn);
        editor->tick();

        control->handleMidiLearnClick();
        editor->tick();
        EXPECT_TRUE (display->isVisible());
        EXPECT_EQ (display->getPosition(), c.expected);
        EXPECT_EQ (editor->getMidiLearnSource(), control);
        EXPECT_EQ (display->getWidth(), 30);

        control->handleMidiLearnClick(); // deselects: the same source closes the display
        editor->tick();
        EXPECT_FALSE (display->isVisible());
        EXPECT_EQ (editor->getMidiLearnSource(), nullptr);
    }

    // Another control's request moves the display there; leaving learn mode hides it.
    controls.push_back (probe (1, "first", true));
    controls.push_back (probe (3, "second", true));
    auto* first = controls[controls.size() - 2].get();
    auto* second = controls.back().get();
    first->setBounds (0, 100, 30, 10);
    second->setBounds (200, 300, 30, 10);
    processor.postActionEvent (eventids::midiLearnModeOn);
    editor->tick();
    first->handleMidiLearnClick();
    editor->tick();
    // The first request is still open; the second takes over without closing it first. Both widths
    // are 30, so x stays 200, and y is 300 - 40 = 260.
    second->handleMidiLearnClick();
    editor->tick();
    EXPECT_EQ (display->getPosition(), juce::Point<int> (200, 260));
    EXPECT_EQ (editor->getMidiLearnSource(), second);
    // Leaving the mode must also clear the source, not only hide the display.
    processor.postActionEvent (eventids::midiLearnModeOff);
    editor->tick();
    EXPECT_FALSE (display->isVisible());
    EXPECT_EQ (editor->getMidiLearnSource(), nullptr);
}

//==============================================================================
// A child that notes, as it is deleted, its name and whether the processor still saw the editor.
struct NotingChild : juce::Component
{
    // Keeps references to the log and the processor, so both must outlive the child.
    NotingChild (Log& l, std::string n, AudioProcessorBase& p) : log (l), name (std::move (n)), processor (p) {}
    ~NotingChild() override { log.push_back (name + (processor.getOpenEditor() == nullptr ? " (detached)" : " (attached)")); }
    Log& log;
    std::string name;
    AudioProcessorBase& processor;
};

TEST_F (EditorBase, TeardownLeavesTheProcessorFirstThenDeletesItsChildrenLastAddedFirstThenUnlinksTheBus)
{
    // A dialog left in its modal state is ended before it goes.
    struct ModalDialog : NotingChild
    {
        using NotingChild::NotingChild;
        // A derived destructor runs before its base's, so this entry comes just before "dialog
        // (detached)". Passing false asks about the whole modal stack, not only its front
        // component.
        ~ModalDialog() override { log.push_back (isCurrentlyModal (false) ? "still modal" : "modal ended"); }
    };
    Log deleted;
    // The raw pointers are handed over: the editor deletes its pages and overlays, and the test
    // never does.
    editor->addPage (new NotingChild (deleted, "page", processor));
    auto* overlay = new NotingChild (deleted, "overlay", processor);
    editor->addOverlay (overlay);
    auto* dialog = new ModalDialog (deleted, "dialog", processor);
    editor->addOverlay (dialog);
    dialog->enterModalState (false);
    // Without this check, "modal ended" would also appear for a dialog that had never been modal.
    ASSERT_TRUE (dialog->isCurrentlyModal (false));
    // A page is shown as soon as it is added, while an overlay stays hidden until something shows
    // it.
    EXPECT_TRUE (editor->getChildComponent (0)->isVisible());
    EXPECT_FALSE (overlay->isVisible());

    editor.reset();
    // Every child reads "(detached)" because the processor has already let go of the editor when
    // the first of them is deleted. A child's destructor therefore cannot reach a half-destroyed
    // editor through the processor.
    EXPECT_EQ (deleted, (Log { "modal ended", "dialog (detached)", "overlay (detached)", "page (detached)" }));
    EXPECT_EQ (processor.getOpenEditor(), nullptr);
    // The processor's dispatcher outlives the editor, so the link must be cut or later posts would
    // be forwarded to a deleted object.
    EXPECT_EQ (processor.dispatcher->getForwardDispatcher(), nullptr);

    // Nothing reaches the gone editor: parameter pushes and posts stay on the processor side.
    processor.setParameter (1, 0.5f);
    processor.postActionEvent (eventids::midiLearnModeOn);
    // There is nothing left to compare: the test passes if the two calls above return normally.
    SUCCEED();
}
} // namespace
