/*
 * Events posted through an EventPoster are checked here on their way through an EventDispatcher to
 * each EventResponder registered for their type and id. An immediate dispatcher delivers inside
 * the post; a queued one holds events in one ring per type until timerCallback drains them. Most
 * tests call timerCallback by hand, so a tick is a fixed step and the order can be compared
 * exactly as strings in a Log. Two dispatchers pass events to each other only once each is set as
 * the other's forward target. The last tests repeat this with the real timer and with several
 * threads.
 */
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "core/EventPoster.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace
{
using namespace vn;

// Queued dispatchers start a JUCE timer; the message manager must exist before the first one
// so that the timer thread can start when a test runs the message loop.
struct MessageManagerEnvironment : testing::Environment
{
    // GoogleTest runs SetUp before the first test and TearDown after the last, so JUCE outlives
    // every dispatcher made inside a test. TearDown releases it explicitly, because GoogleTest
    // deletes the environment itself at a later point.
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
// GoogleTest owns the environment, so nothing here deletes it. The variable exists to have an
// initialiser that registers the environment before the tests run.
const auto* const environment = testing::AddGlobalTestEnvironment (new MessageManagerEnvironment);

// Records every event it receives as "side:type:id[:payload]".
struct Log
{
    // There is no lock, so a Log suits tests whose events are delivered on the test's own thread.
    // The threaded tests use counters instead.
    std::vector<std::string> entries;
    void add (const std::string& s) { entries.push_back (s); }
};

class Recorder : public EventResponder, public EventPoster
{
public:
    Recorder (EventDispatcher& d, Log& l, std::string side) : log (l), name (std::move (side))
    {
        // Both bases have a setDispatcher, so each call must name its base. Registrations and
        // posts then go through the same dispatcher.
        EventResponder::setDispatcher (&d);
        EventPoster::setDispatcher (&d);
    }

    // The type number decides the cast, so an event must really be of the class its type stands
    // for. An int event with id 117 and value 3, received by "p", becomes "p:2:117:3"; an action
    // event has no payload and ends after its id.
    void handleEvent (const Event& e) override
    {
        std::string entry = name + ":" + std::to_string (e.type) + ":" + std::to_string (e.id);
        if (e.type == intEventType)
            entry += ":" + std::to_string (static_cast<const IntEvent&> (e).value);
        if (e.type == stringEventType)
            entry += ":" + static_cast<const StringEvent&> (e).text.toStdString();
        if (e.type == midiLearnEventType)
            entry += ":" + std::to_string (static_cast<const MidiLearnEvent&> (e).cc);
        // The entry is added before the hook runs, so a hook that reads log.entries.size() already
        // counts the event it is handling.
        log.add (entry);
        if (onEvent)
            onEvent (e);
    }

    Log& log;
    std::string name;
    std::function<void (const Event&)> onEvent;
};

std::vector<std::string> strings (std::initializer_list<const char*> list) { return { list.begin(), list.end() }; }

// The processor-side (immediate) and editor-side (queued) dispatchers, linked as an open editor
// links them.
struct LinkedSides : testing::Test
{
    // The processor is declared first and so destroyed last: the editor side goes while its
    // forward target still exists. The editor is held by pointer so that a test can destroy it
    // early, as closing a window would.
    EventDispatcher processor { EventDispatcher::immediate };
    std::unique_ptr<EventDispatcher> editor = std::make_unique<EventDispatcher> (EventDispatcher::queued);
    Log log;

    // Tests that leave this out exercise one dispatcher alone. The targets are plain pointers, so
    // the processor's must be cleared before the editor is destroyed if anything is posted
    // afterwards.
    void link()
    {
        editor->setForwardDispatcher (&processor);
        processor.setForwardDispatcher (editor.get());
    }
};

TEST (CircularFifo, HoldsAtMostNElementsAndDropsPushesOntoAFullRing)
{
    CircularFifo<int, 500> ring;
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE (ring.push (i));
    // The refused push must leave the contents alone: the loop below still reads 0 to 499 in order
    // and never meets the 500.
    EXPECT_FALSE (ring.push (500));
    EXPECT_EQ (ring.size(), 500u);
    int v = -1;
    for (int i = 0; i < 500; ++i)
    {
        ASSERT_TRUE (ring.pop (v));
        ASSERT_EQ (v, i);
    }
    EXPECT_FALSE (ring.pop (v));
    EXPECT_TRUE (ring.isEmpty());
    // Wraps around.
    for (int round = 0; round < 3; ++round)
    {
        // Another 900 elements pass through in batches below the capacity. Each push must succeed
        // although the ring has by then taken far more than 500 in total, so popped places have to
        // become usable again.
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE (ring.push (i));
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE (ring.pop (v) && v == i);
    }
}

TEST (QueuedEvents, DefaultElementsAreTheEmptyEvents)
{
    QueuedMidiLearnEvent m;
    EXPECT_EQ (m.queueKind, 3);
    EXPECT_FALSE (m.forward);
    EXPECT_EQ (m.event.type, 3);
    EXPECT_EQ (m.event.id, 0);
    EXPECT_EQ (m.event.source, nullptr);
    // A controller number lies between 0 and 127, so -1 cannot be mistaken for controller 0.
    EXPECT_EQ (m.event.cc, -1);
    EXPECT_EQ (m.event.ccValue, -1);
    EXPECT_EQ (m.event.parameterIndex, -1);
    EXPECT_FALSE (m.event.isCellGroup);
    QueuedStringEvent s;
    // The queue kind is not the event type: a string element has kind 4 but its event has type 6,
    // while for MIDI learn both are 3. One must not be used in place of the other.
    EXPECT_EQ (s.queueKind, 4);
    EXPECT_EQ (s.event.type, 6);
    EXPECT_TRUE (s.event.text.isEmpty());
}

TEST_F (LinkedSides, The501stEventOfOneTypeIsLostAndOtherTypesAreUnaffected)
{
    Recorder r (*editor, log, "e");
    r.registerForEvent (actionEventType, 7);
    r.registerForEvent (intEventType, 98);
    for (int i = 0; i < 501; ++i)
        r.postActionEvent (7);
    for (int i = 0; i < 20; ++i)
        r.postIntEvent (98, i);
    // No tick has run yet, so the first 500 posts fill the ring and the 501st is dropped. The 20
    // int events wait in a ring of their own.
    EXPECT_EQ (editor->getNumWaiting (actionEventType), 500u);
    editor->timerCallback();
    ASSERT_EQ (log.entries.size(), 520u);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ (log.entries[(size_t) i], "e:1:7");
    // The action ring is drained first, so the int events begin at index 500, still in the order
    // they were posted.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ (log.entries[500 + (size_t) i], "e:2:98:" + std::to_string (i));
}

// Rebuilt waves post 72 on the audio thread, up to 19 a block: forwarded to the editor, one copy
// waits at most, so a flood leaves room for every other action; after a tick the next one waits.
TEST_F (LinkedSides, AFloodOfWaveTableEventsKeepsOneWaitingCopyAndLosesNoOtherAction)
{
    link();
    // This recorder registers for nothing, so the log holds editor-side entries alone, even though
    // the processor delivers these posts at once and also gets the editor's events on the tick.
    Recorder wave (processor, log, "p");
    Recorder e (*editor, log, "e");
    e.registerForEvent (actionEventType, eventids::waveTablesUpdated);
    e.registerForEvent (actionEventType, 15);
    // That makes 1900 posts of id 72 but four of id 15, at blocks 0, 25, 50 and 75. If every copy
    // waited, the ring would be full in the 27th block and the id 15 posts of blocks 50 and 75
    // would be lost.
    for (int block = 0; block < 100; ++block)
    {
        for (int w = 0; w < 19; ++w)
            wave.postActionEvent (eventids::waveTablesUpdated);
        if (block % 25 == 0)
            wave.postActionEvent (15);
    }
    for (int i = 0; i < 400; ++i)
        e.postActionEvent (15);
    // One waiting 72, four forwarded 15s and the editor's own 400 make 405, below the ring's 500.
    EXPECT_EQ (editor->getNumWaiting (actionEventType), 405u);
    editor->timerCallback();
    ASSERT_EQ (log.entries.size(), 405u);
    // The copy that waits is the first one posted, so it keeps its place ahead of the first 15.
    EXPECT_EQ (log.entries[0], "e:1:72");
    EXPECT_EQ (std::count (log.entries.begin(), log.entries.end(), "e:1:72"), 1);
    EXPECT_EQ (std::count (log.entries.begin(), log.entries.end(), "e:1:15"), 404);

    log.entries.clear();
    wave.postActionEvent (eventids::waveTablesUpdated);
    wave.postActionEvent (eventids::waveTablesUpdated);
    editor->timerCallback();
    EXPECT_EQ (log.entries, strings ({ "e:1:72" }));
}

TEST_F (LinkedSides, ATickDeliversActionThenIntThenMidiLearnThenStringEvents)
{
    Recorder r (*editor, log, "e");
    r.registerForEvent (stringEventType, 1);
    r.registerForEvent (midiLearnEventType, 126);
    r.registerForEvent (intEventType, 117);
    r.registerForEvent (actionEventType, 72);
    // The types are mixed on purpose: the tick has to regroup them by type while keeping the
    // posting order within each type.
    r.postStatusText ("a");
    r.postMidiLearnEvent (126, nullptr, 11, 64, 5, false);
    r.postIntEvent (117, 1);
    r.postActionEvent (72);
    r.postIntEvent (117, 2);
    r.postStatusText ("b");
    // Both copies of 72 arrive, unlike in the flood test, because these are posted straight to the
    // editor dispatcher instead of being forwarded from the processor.
    r.postActionEvent (72);
    EXPECT_TRUE (log.entries.empty());
    editor->timerCallback();
    EXPECT_EQ (log.entries, strings ({ "e:1:72", "e:1:72", "e:2:117:1", "e:2:117:2", "e:3:126:11", "e:6:1:a", "e:6:1:b" }));
}

TEST_F (LinkedSides, PostsCrossToTheOtherSideExactlyOnce)
{
    link();
    Recorder p (processor, log, "p");
    Recorder e (*editor, log, "e");
    for (auto* r : { &p, &e })
    {
        r->registerForEvent (intEventType, 117);
        r->registerForEvent (actionEventType, 99);
    }

    // Editor side: waits for the tick, then reaches the processor first, and is not sent back.
    e.postActionEvent (99);
    EXPECT_TRUE (log.entries.empty());
    editor->timerCallback();
    EXPECT_EQ (log.entries, strings ({ "p:1:99", "e:1:99" }));
    // The second tick would expose an echo: had the processor sent the event back, the copy would
    // have waited in the editor's ring and been delivered now.
    editor->timerCallback();
    EXPECT_EQ (log.entries.size(), 2u);

    // Processor side: at once locally, at the next tick on the editor side, once.
    log.entries.clear();
    p.postIntEvent (117, 3);
    EXPECT_EQ (log.entries, strings ({ "p:2:117:3" }));
    EXPECT_EQ (editor->getNumWaiting (intEventType), 1u);
    editor->timerCallback();
    // Here an echo would show up as a second "p:2:117:3", handed back to the processor during one
    // of the two ticks.
    editor->timerCallback();
    EXPECT_EQ (log.entries, strings ({ "p:2:117:3", "e:2:117:3" }));
}

TEST_F (LinkedSides, WithoutAnEditorProcessorPostsStayLocalAndClosingDiscardsWaitingEvents)
{
    Recorder p (processor, log, "p");
    p.registerForEvent (actionEventType, 81);
    p.postActionEvent (81);
    EXPECT_EQ (log.entries, strings ({ "p:1:81" }));

    link();
    Log editorLog;
    {
        Recorder e (*editor, editorLog, "e");
        e.registerForEvent (actionEventType, 81);
        p.postActionEvent (81);
        p.postStatusText ("waiting");
        // Closing: clear the processor's target first, then destroy the editor side.
        processor.setForwardDispatcher (nullptr);
        // The recorder still exists when its dispatcher goes, so it must not post or register
        // after this point. No tick has run, so the waiting 81 and the text are discarded
        // undelivered.
        editor.reset();
    }
    EXPECT_TRUE (editorLog.entries.empty());
    p.postActionEvent (81);
    // The processor side logged 81 three times: before linking, while linked and after closing.
    // The status text adds nothing, as no one on this side registered for it.
    EXPECT_EQ (log.entries.size(), 3u);
}

TEST_F (LinkedSides, RegistrationsAreMatchedByTypeAndIdAndNotDeduplicated)
{
    Recorder r (processor, log, "p");
    r.registerForEvent (actionEventType, 99);
    r.registerForEvent (actionEventType, 99);
    r.registerForEvent (intEventType, 100);
    r.postActionEvent (99);
    r.postActionEvent (100);  // (action, 100): not registered
    r.postIntEvent (99, 0);   // (int, 99): not registered
    EXPECT_EQ (log.entries, strings ({ "p:1:99", "p:1:99" }));
}

TEST_F (LinkedSides, AResponderAppendedDuringAWalkIsCalledInTheSameWalk)
{
    Recorder first (processor, log, "first");
    Recorder second (processor, log, "second");
    first.registerForEvent (actionEventType, 102);
    // The first responder's own entry makes the size 1, so the second is registered once. A walk
    // that fixed its length before the first call would miss it.
    first.onEvent = [&] (const Event&) {
        if (log.entries.size() == 1)
            second.registerForEvent (actionEventType, 102);
    };
    first.postActionEvent (102);
    EXPECT_EQ (log.entries, strings ({ "first:1:102", "second:1:102" }));
}

TEST_F (LinkedSides, AnEventPostedIntoARingAlreadyPassedWaitsForTheNextTick)
{
    Recorder r (*editor, log, "e");
    r.registerForEvent (stringEventType, 2);
    r.registerForEvent (actionEventType, 120);
    r.registerForEvent (intEventType, 112);
    // In the first tick the action handler posts an int event, which is still delivered, and the
    // string handler posts an action event, which waits for the second tick.
    r.onEvent = [&] (const Event& e) {
        if (e.type == stringEventType)
            r.postActionEvent (120);  // the action ring was drained already this tick
        // The size check stops the action event of the second tick, which makes the fourth entry,
        // from posting another int event.
        if (e.type == actionEventType && log.entries.size() == 1)
            r.postIntEvent (112, 4);  // the int ring comes later in this tick
    };
    r.postActionEvent (120);
    r.postInfoText ("x");
    editor->timerCallback();
    EXPECT_EQ (log.entries, strings ({ "e:1:120", "e:2:112:4", "e:6:2:x" }));
    editor->timerCallback();
    EXPECT_EQ (log.entries.back(), "e:1:120");
}

TEST_F (LinkedSides, AQueuedStringKeepsItsText)
{
    Recorder r (*editor, log, "e");
    r.registerForEvent (stringEventType, 5);
    juce::String name ("Program A");
    r.postStringEvent (5, name);
    // The variable is replaced and then extended in place. A ring that kept a reference to it
    // would deliver "changed again".
    name = "changed";
    name << " again";
    editor->timerCallback();
    EXPECT_EQ (log.entries, strings ({ "e:6:5:Program A" }));
}

TEST_F (LinkedSides, UnknownTypesAndModes)
{
    Recorder r (*editor, log, "e");
    r.registerForEvent (5, 1);
    editor->postEvent (Event (5, 1), true);  // no ring for type 5
    editor->timerCallback();
    EXPECT_TRUE (log.entries.empty());

    Recorder p (processor, log, "p");
    p.registerForEvent (5, 1);
    processor.postEvent (Event (5, 1), true);  // an immediate dispatcher delivers any type
    EXPECT_EQ (log.entries, strings ({ "p:5:1" }));

    // Mode 2 is neither immediate nor queued: neither the post nor the tick delivers anything, so
    // the log keeps its single entry from the processor.
    EventDispatcher off (2);
    Recorder o (off, log, "o");
    o.registerForEvent (actionEventType, 1);
    o.postActionEvent (1);
    off.timerCallback();
    EXPECT_EQ (log.entries.size(), 1u);

    QueuedActionEvent bogus;
    // No ring has kind 9, so the element must be ignored. The recorder listens for action id 0, so
    // that an element wrongly handled as an action event with that id would be logged.
    bogus.queueKind = 9;
    r.registerForEvent (actionEventType, 0);
    editor->dispatchQueuedEvent (bogus);
    EXPECT_EQ (log.entries.size(), 1u);
}

TEST (EventIds, EachIdHasOneTypeAndTheUnusedIdsHaveNone)
{
    EXPECT_EQ (eventids::eventTypeOfId (eventids::statusText), stringEventType);
    EXPECT_EQ (eventids::eventTypeOfId (11), stringEventType);
    EXPECT_EQ (eventids::eventTypeOfId (138), stringEventType);
    EXPECT_EQ (eventids::eventTypeOfId (97), actionEventType);
    EXPECT_EQ (eventids::eventTypeOfId (eventids::polyphonyChoice), intEventType);
    EXPECT_EQ (eventids::eventTypeOfId (eventids::midiLearnRequest), midiLearnEventType);
    int used = 0;
    for (int id = 0; id < 200; ++id)
        used += eventids::eventTypeOfId (id) != 0;
    // 1-11, 14-62, 72, 80-138 minus nothing: 11 + 49 + 1 + 59
    EXPECT_EQ (used, 120);
    // These are the ids just outside the used ranges, where an off-by-one range check would show.
    // The id is streamed so that a failure names it.
    for (int id : { 0, 12, 13, 63, 71, 73, 79, 139 })
        EXPECT_EQ (eventids::eventTypeOfId (id), 0) << id;
}

// With a running message loop the 50 ms timer drains the rings by itself.
TEST (EventTimer, TheMessageLoopTimerDeliversQueuedEvents)
{
    // The log is declared outside the block so that it outlives the recorder and the dispatcher.
    Log log;
    {
        EventDispatcher editor (EventDispatcher::queued);
        Recorder r (editor, log, "e");
        r.registerForEvent (actionEventType, 81);
        r.postActionEvent (81);
        // The loop waits at most 40 times 25 ms, about one second, and stops at the first entry,
        // so a slow machine gets time without delaying a fast one.
        for (int i = 0; i < 40 && log.entries.empty(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (25);
    }
    EXPECT_EQ (log.entries, strings ({ "e:1:81" }));
}

//==============================================================================
// Run also under ThreadSanitizer (-DPOLYRA_TSAN=ON): several producers into the editor rings
// while the message thread drains; registrations while another thread delivers; the forward
// target cleared while posts are in flight.

TEST (EventThreads, SeveralProducersIntoTheEditorRingsWhileTheMessageThreadDrains)
{
    EventDispatcher processor (EventDispatcher::immediate);
    auto editor = std::make_unique<EventDispatcher> (EventDispatcher::queued);
    editor->setForwardDispatcher (&processor);
    processor.setForwardDispatcher (editor.get());

    struct Counter : EventResponder
    {
        std::atomic<int> count { 0 };
        // Indexed by producer number, which each int event carries in value2. Starting at -1 lets
        // the first value, 0, count as an increase. This field needs no lock, because delivery
        // happens in the test thread's own timerCallback calls.
        std::vector<int> lastPerProducer = std::vector<int> (4, -1);
        bool inOrder = true;
        void handleEvent (const Event& e) override
        {
            ++count;
            if (e.type == intEventType)
            {
                const auto& ie = static_cast<const IntEvent&> (e);
                // Gaps are allowed but steps back are not: 5 after 3 passes, since 4 may have been
                // dropped, while 3 after 5 fails.
                inOrder &= ie.value > lastPerProducer[(size_t) ie.value2];
                lastPerProducer[(size_t) ie.value2] = ie.value;
            }
        }
    } editorSide;
    editorSide.setDispatcher (editor.get());
    for (int id : { 1, 2 })
        editorSide.registerForEvent (intEventType, id);
    editorSide.registerForEvent (stringEventType, 1);
    editorSide.registerForEvent (actionEventType, 72);

    constexpr int perProducer = 2000;
    std::atomic<int> running { 4 };
    std::atomic<int> posted { 0 };
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back ([&, p] {
            // Two post on the processor side (pushed into the editor rings by the forward
            // step), two straight into the editor dispatcher, as the message thread's own posts.
            EventPoster poster;
            poster.setDispatcher (p < 2 ? &processor : editor.get());
            const juce::String text ("status");
            for (int i = 0; i < perProducer; ++i)
            {
                // Producers 0 and 2 use id 1, producers 1 and 3 use id 2, so each id is fed from
                // both sides at once.
                poster.postIntEvent (1 + (p & 1), i, p);
                poster.postStringEvent (1, text);
                poster.postActionEvent (72);
                // Attempts are counted, including posts that a full ring drops, so this is an
                // upper limit for deliveries: 4 times 2000 times 3 makes 24000.
                posted += 3;
                if ((i & 63) == 0)
                    std::this_thread::yield();
            }
            --running;
        });

    while (running > 0)
    {
        editor->timerCallback();
        std::this_thread::yield();
    }
    for (auto& t : producers)
        t.join();
    // Events may have been posted after the loop's last tick, so one more tick empties the rings
    // once the producers have ended.
    editor->timerCallback();

    // Full rings drop, so not every post need arrive; what arrives arrives in push order.
    EXPECT_GT (editorSide.count.load(), 0);
    EXPECT_LE (editorSide.count.load(), posted.load());
    EXPECT_TRUE (editorSide.inOrder);

    processor.setForwardDispatcher (nullptr);
    editor.reset();
}

TEST (EventThreads, RegistrationsWhileAnotherThreadDeliversAndTheTargetIsCleared)
{
    EventDispatcher processor (EventDispatcher::immediate);
    struct Counter : EventResponder
    {
        std::atomic<int> count { 0 };
        void handleEvent (const Event&) override { ++count; }
    };
    // A Counter holds an atomic and cannot be moved, so the vector stores pointers. This also
    // keeps each address stable for the dispatcher.
    std::vector<std::unique_ptr<Counter>> counters;
    for (int i = 0; i < 200; ++i)
    {
        counters.push_back (std::make_unique<Counter>());
        counters.back()->setDispatcher (&processor);
    }

    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        EventPoster poster;
        poster.setDispatcher (&processor);
        while (! stop)
        {
            poster.postActionEvent (17);
            poster.postIntEvent (98, 1);
        }
    });

    // The message thread registers (and opens and closes editors) meanwhile.
    for (int round = 0; round < 20; ++round)
    {
        auto editor = std::make_unique<EventDispatcher> (EventDispatcher::queued);
        editor->setForwardDispatcher (&processor);
        processor.setForwardDispatcher (editor.get());
        for (int i = 0; i < 10; ++i)
        {
            // Twenty rounds of ten use each of the 200 counters once, so the responder list for id
            // 17 keeps growing while the other thread walks it.
            auto& c = *counters[(size_t) (round * 10 + i)];
            c.registerForEvent (actionEventType, 17);
            c.registerForEvent (actionEventType, 1000 + i);  // new map entries too
        }
        editor->timerCallback();
        // The editor is destroyed right after this call, so the call must not return while the
        // audio thread is still pushing into the editor's rings.
        processor.setForwardDispatcher (nullptr);
        editor.reset();
    }
    // Responders registered meanwhile are called by the posts that follow.
    for (int i = 0; i < 2000 && counters.back()->count.load() == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // The thread uses the processor and the counters, so it must be joined before they leave
    // scope.
    stop = true;
    audio.join();
    EXPECT_GT (counters.front()->count.load(), 0);
    EXPECT_GT (counters.back()->count.load(), 0);
}
} // namespace
