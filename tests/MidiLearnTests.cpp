// MIDI learn: binding controllers to parameters from the MIDI input, and the events it posts.
#include "core/EventIds.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// JUCE marks reading a parameter by index as deprecated, and these tests do so through
// getParameter. The matching end macro closes the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using vn::test::CallLog;
using vn::test::EventRecorder;
using vn::test::TestProcessor;
using Log = std::vector<std::string>;

// A step of a scenario: either an editor event (learn request, learn off, removal) or a block
// of controller messages (controller, value; channel given per message).
struct Step
{
    enum What
    {
        learn,
        learnOff,
        remove,
        controllers
    } what;
    int a = -1; // learn: parameter; remove: controller
    int b = -1; // remove: parameter
    std::vector<std::array<int, 3>> messages {}; // {status, controller, value}
};

// The fields not given keep their defaults of -1 and an empty message list, so each helper fills
// in only what its kind of step uses.
Step learnParameter (int p) { return { Step::learn, p }; }
Step learnOff() { return { Step::learnOff }; }
Step removeBinding (int c, int p) { return { Step::remove, c, p }; }
// The channel counts from 0 to 15 and goes into the low four bits of the status byte: channel 5
// gives 0xb0 | 5 = 0xb5.
Step cc (int controller, int value, int channel = 0) { return { Step::controllers, -1, -1, { { 0xb0 | channel, controller, value } } }; }

// The expected log keeps the order of the steps. Within one step the posted events come first,
// then a change of parameter 10, then one of parameter 20.
struct Scenario
{
    const char* what;
    std::vector<Step> steps;
    Log events;                               // 126 and 127 posts and the values applied
    std::vector<std::pair<int, int>> bindings; // controller -> parameter at the end
};

class MidiLearn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TestProcessor> (log, false);
        // Keeps the processor's own hook calls out of the log, which is compared entry by entry
        // with the expected events.
        processor->logHooks = false;
        processor->addPlainParameters (30); // indices 7 to 36
        recorder = std::make_unique<EventRecorder> (processor->dispatcher, log);
        // The learn request and learn-off events are not listened for, so posting them adds
        // nothing to the log. A removal posted by a test does appear there, since its id is one of
        // these.
        for (int id : { vn::eventids::midiLearnCcReceived, vn::eventids::midiAssignmentRemoved, vn::eventids::midiAssignmentMade })
            recorder->listen (vn::midiLearnEventType, id);
    }

    // Editor steps are posted to the processor's dispatcher, while controller steps go through
    // processBlock, the way MIDI input arrives from a host.
    void run (const Step& s)
    {
        auto* d = processor->dispatcher;
        switch (s.what)
        {
            case Step::learn: d->postEvent (vn::MidiLearnEvent (vn::eventids::midiLearnRequest, nullptr, -1, -1, s.a, false), false); break;
            case Step::learnOff: d->postEvent (vn::ActionEvent (vn::eventids::midiLearnModeOff), false); break;
            case Step::remove: d->postEvent (vn::MidiLearnEvent (vn::eventids::midiAssignmentRemoved, nullptr, s.a, -1, s.b, false), false); break;
            case Step::controllers:
            {
                juce::MidiBuffer midi;
                // Each message gets the next sample position, so a block keeps the order in which
                // the step lists its messages.
                int position = 0;
                for (const auto& m : s.messages)
                    midi.addEvent (juce::MidiMessage (m[0], m[1], m[2]), position++);
                juce::AudioBuffer<float> buffer (2, 64);
                processor->processBlock (buffer, midi);
                break;
            }
        }
    }

    // Parameters 10 and 20 and 5 are watched: their values after every step are logged.
    Log runScenario (const Scenario& s)
    {
        Log result;
        for (const auto& step : s.steps)
        {
            // Only a difference between before and after is logged. A controller that sets a
            // parameter to the value it already has leaves no entry, so scenarios need values that
            // really move it.
            const float before10 = processor->getParameter (10), before20 = processor->getParameter (20);
            run (step);
            for (auto& e : log.take())
                result.push_back (e);
            if (processor->getParameter (10) != before10)
                result.push_back ("p10=" + vn::test::formatValue (processor->getParameter (10)));
            if (processor->getParameter (20) != before20)
                result.push_back ("p20=" + vn::test::formatValue (processor->getParameter (20)));
        }
        return result;
    }

    CallLog log;
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<EventRecorder> recorder;
};

TEST_F (MidiLearn, Scenarios)
{
    // Controller values are scaled by 127, so 64 gives 64 / 127 = 0.503937 and 10 gives 0.0787402.
    // A binding is one to one: when a controller or a parameter is bound anew, its old pair is
    // dropped, and event 127 announces that before event 126 reports the new pair. In the second
    // scenario, controller 8 takes parameter 10, so (7,-1,10) is posted first and the later move
    // of controller 7 changes nothing.
    const Scenario scenarios[] = {
        { "learning 10 and moving controller 7 binds it and sets the value",
          { learnParameter (10), cc (7, 64) },
          { "event 126 (7,64,10)", "p10=0.503937" },
          { { 7, 10 } } },
        { "moving controller 8 while still learning 10 moves the binding",
          { learnParameter (10), cc (7, 127), cc (8, 0), learnOff(), cc (7, 50) },
          { "event 126 (7,127,10)", "p10=1", "event 127 (7,-1,10)", "event 126 (8,0,10)", "p10=0" },
          { { 8, 10 } } },
        { "learning 20 with controller 8 takes it from 10",
          { learnParameter (10), cc (8, 10), learnParameter (20), cc (8, 127) },
          { "event 126 (8,10,10)", "p10=0.0787402", "event 127 (8,-1,10)", "event 126 (8,127,20)", "p20=1" },
          { { 8, 20 } } },
        { "with learning off a bound controller sets its parameter; an unbound one does nothing",
          { learnParameter (20), cc (8, 0), learnOff(), cc (8, 127), cc (9, 100) },
          { "event 126 (8,0,20)", "p20=0", "p20=1" },
          { { 8, 20 } } },
        { "learning stays armed; the same controller only sets the value again",
          { learnParameter (10), cc (3, 1), cc (3, 127) },
          { "event 126 (3,1,10)", "p10=0.00787402", "p10=1" },
          { { 3, 10 } } },
        { "a learn request of -1 ends learning",
          { learnParameter (10), learnParameter (-1), cc (7, 64) },
          {},
          {} },
        { "controllers on any channel; controller 1 is learnt like any other",
          { learnParameter (20), cc (1, 127, 5), learnOff(), cc (1, 0, 15) },
          { "event 126 (1,127,20)", "p20=1", "p20=0" },
          { { 1, 20 } } },
        { "other messages are not controllers",
          { learnParameter (10), Step { Step::controllers, -1, -1, { { 0x90, 7, 100 }, { 0xe0, 7, 100 }, { 0xa0, 7, 100 } } } },
          {},
          {} },
        { "a learnt parameter's binding is removed by the editor",
          { learnParameter (10), cc (7, 0), learnOff(), removeBinding (7, 10), cc (7, 127) },
          { "event 126 (7,0,10)", "p10=0", "event 127 (7,-1,10)" },
          {} },
        { "a stale removal naming another parameter leaves the binding whole",
          { learnParameter (10), cc (7, 0), learnOff(), removeBinding (7, 20), cc (7, 127) },
          { "event 126 (7,0,10)", "p10=0", "event 127 (7,-1,20)", "p10=1" },
          { { 7, 10 } } },
        { "a learn request for an index outside the list is ignored",
          { learnParameter (5000), cc (7, 64), learnParameter (10), learnParameter (-7), cc (7, 127) },
          { "event 126 (7,127,10)", "p10=1" },
          { { 7, 10 } } },
    };

    for (const auto& s : scenarios)
    {
        SCOPED_TRACE (s.what);
        // The fixture has already been set up once by the framework. Calling it again replaces the
        // processor and the recorder, so no binding or armed learning passes from one scenario to
        // the next.
        SetUp();
        // A start value of 0.25 differs from every value the scenarios apply, so even a controller
        // at 0 shows up as a change. The log is emptied afterwards so that these two calls leave
        // nothing in it.
        processor->applyParameter (10, 0.25f, false);
        processor->applyParameter (20, 0.25f, false);
        log.take();

        EXPECT_EQ (runScenario (s), s.events);
        const auto state = processor->getMidiLearnState();
        // Each scenario ends with at most one binding, so the comparison does not depend on the
        // order of the map.
        const std::vector<std::pair<int, int>> bindings (state.controllerToParameter.begin(), state.controllerToParameter.end());
        EXPECT_EQ (bindings, s.bindings);
        // The two maps stay inverse to each other.
        ASSERT_EQ (state.controllerToParameter.size(), state.parameterToController.size());
        // With equal sizes, finding every forward pair again in the other map proves that neither
        // map holds an extra entry.
        for (const auto& [c, p] : state.controllerToParameter)
            EXPECT_EQ (state.parameterToController.at (p), c);
    }
}

TEST_F (MidiLearn, OpeningAnEditorPostsEveryBindingInParameterOrder)
{
    // Creating an editor needs JUCE's GUI side to be running, and this object must outlive the
    // editor, so it is declared first.
    juce::ScopedJuceInitialiser_GUI gui;
    // Learnt with parameter 20 first and 5 second, the reverse of the expected posts, so an order
    // of learning would be told apart from an order of parameters. Controller numbers would not
    // tell: 3 belongs to 5 and 8 to 20.
    for (const auto& [c, p] : { std::pair { 8, 20 }, std::pair { 3, 5 } })
    {
        run (learnParameter (p));
        run (cc (c, 10));
    }
    run (learnOff());
    // Drops the events from learning, so that what follows comes from opening the editor.
    log.take();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    Log posted;
    // Opening an editor may log other things too; only entries that start with "event" are
    // compared.
    for (auto& e : log.take())
        if (e.rfind ("event", 0) == 0)
            posted.push_back (e);
    EXPECT_EQ (posted, (Log { "event 128 (3,-1,5)", "event 128 (8,-1,20)" }));
}

// The editor arms, disarms and removes on the message thread while the audio thread learns and
// applies: run under ThreadSanitizer this must be clean, and the maps stay inverse.
TEST_F (MidiLearn, EditorEventsAgainstTheAudioThread)
{
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        int round = 0;
        while (! stop)
        {
            juce::MidiBuffer midi;
            // Cycles through controllers 0 to 11 with shifting values, four per block, so bindings
            // are made, moved and applied all the time while the other thread changes them.
            for (int i = 0; i < 4; ++i)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, (round + i) % 12, (round * 7 + i) % 128), i);
            processor->processBlock (buffer, midi);
            ++round;
        }
    });

    for (int i = 0; i < 3000; ++i)
    {
        switch (i % 4)
        {
            // Parameters 7 to 31 are used, all within the plain ones added by SetUp. Many of the
            // removals name a pair that is not bound at that moment, so stale requests are mixed
            // with matching ones.
            case 0: run (learnParameter (7 + i % 25)); break;
            case 1: run (removeBinding (i % 12, 7 + (i / 4) % 25)); break;
            case 2: run (learnOff()); break;
            default: (void) processor->getMidiLearnState(); break;
        }
        // The log is emptied now and then so that it does not grow over the whole run.
        if (i % 64 == 0)
            log.take();
    }
    stop = true;
    // The state is read for the final check only after the audio thread has ended, so no block can
    // change the maps any more.
    audio.join();

    const auto state = processor->getMidiLearnState();
    for (const auto& [c, p] : state.controllerToParameter)
    {
        ASSERT_EQ (state.parameterToController.count (p), 1u);
        EXPECT_EQ (state.parameterToController.at (p), c);
    }
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
