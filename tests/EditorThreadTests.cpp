// The editor's parameter ring under several producers (host threads setting parameters, the
// audio thread applying a learnt controller) while the message thread's tick consumes it, and
// editors opening and closing under that load. Meant for ThreadSanitizer as well.
#include "support/EditorFixtures.h"

#include "core/EventDispatcher.h"
#include "core/EventIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace vn;
using namespace vn::test;

// Records, per parameter, every value the tick delivers to its control.
class ValueProbe : public AudioControl
{
public:
    ValueProbe (AudioEditorBase* editor, int index, std::vector<float>& out) : AudioControl (editor, index, {}, false, false), values (out) {}
    void setValue (float v) override { values.push_back (v); }
    std::vector<float>& values;
};

constexpr int firstPlain = 7;
constexpr int hostThreads = 3;
constexpr int audioParameter = firstPlain + hostThreads;
constexpr int controller = 21;

// Producers hold back while the ring is half full, so that no entry is dropped and every
// final value arrives.
void waitForRoom (ProbeEditor& editor)
{
    while (editor.getNumQueuedParameters() > EditorInterface::parameterQueueCapacity / 2)
        std::this_thread::yield();
}

struct RingUnderLoad : testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    CallLog log;
    ProbeProcessor processor { log };

    void SetUp() override
    {
        processor.addPlainParameters (hostThreads + 1);
        // The audio thread's parameter is bound to a controller by MIDI learn.
        processor.dispatcher->postEvent (MidiLearnEvent (eventids::midiLearnRequest, nullptr, -1, -1, audioParameter, false), false);
        sendController (0);
        processor.dispatcher->postEvent (ActionEvent (eventids::midiLearnModeOff), false);
    }

    void sendController (int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        juce::AudioBuffer<float> buffer (2, 64);
        processor.processBlock (buffer, midi);
    }
};

// Each producer raises its own parameter step by step: whatever the ring drops, every control
// must see its values rising (per-producer order kept, no torn entries), and after the last
// tick exactly each producer's final value.
TEST_F (RingUnderLoad, SeveralProducersAgainstTheTickKeepEachProducersOrder)
{
    std::unique_ptr<ProbeEditor> editor (processor.openProbe());
    std::map<int, std::vector<float>> delivered;
    std::vector<std::unique_ptr<ValueProbe>> probes;
    for (int index = firstPlain; index <= audioParameter; ++index)
    {
        probes.push_back (std::make_unique<ValueProbe> (editor.get(), index, delivered[index]));
        editor->registerControl (probes.back().get());
    }
    editor->tick();
    for (auto& [index, values] : delivered)
        values.clear();

    constexpr int rounds = 4000;
    std::atomic<bool> go { false };
    std::vector<std::thread> producers;
    for (int t = 0; t < hostThreads; ++t)
        producers.emplace_back ([&, t] {
            while (! go)
                std::this_thread::yield();
            for (int i = 1; i <= rounds; ++i)
            {
                waitForRoom (*editor);
                processor.setParameter (firstPlain + t, (float) i / rounds);
            }
        });
    producers.emplace_back ([&] {
        while (! go)
            std::this_thread::yield();
        for (int i = 1; i <= 127; ++i)
            for (int repeat = 0; repeat < 8; ++repeat)
            {
                waitForRoom (*editor);
                sendController (i);
            }
    });

    go = true;
    std::atomic<int> finished { 0 };
    std::thread watcher ([&] {
        for (auto& p : producers)
            p.join();
        finished = 1;
    });
    while (finished == 0)
        editor->tick();
    watcher.join();
    editor->tick();

    for (auto& [index, values] : delivered)
    {
        SCOPED_TRACE (index);
        ASSERT_FALSE (values.empty());
        for (size_t i = 1; i < values.size(); ++i)
            ASSERT_LE (values[i - 1], values[i]);
        EXPECT_EQ (values.back(), 1.0f);
        for (float v : values)
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
    }
    editor.reset();
}

// Host threads keep setting parameters and the audio thread keeps applying the controller
// while editors open, tick and close on the message thread.
TEST_F (RingUnderLoad, EditorsOpenAndCloseWhileEveryProducerPushes)
{
    std::atomic<bool> stop { false };
    std::thread host ([&] {
        float v = 0.0f;
        while (! stop)
        {
            v = v > 0.9f ? 0.0f : v + 0.01f;
            processor.setParameter (firstPlain, v);
            processor.setParameter (0, v);
            // A spinning thread can starve the message thread of the callback lock for minutes.
            std::this_thread::yield();
        }
    });
    std::thread audio ([&] {
        int value = 0;
        while (! stop)
        {
            sendController (value = (value + 1) % 128);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 30; ++i)
    {
        std::unique_ptr<ProbeEditor> editor (processor.openProbe());
        std::vector<float> values;
        ValueProbe probe (editor.get(), firstPlain, values);
        editor->registerControl (&probe);
        editor->tick();
        std::this_thread::yield();
        editor->tick();
        EXPECT_FALSE (values.empty());
        editor.reset();
    }
    stop = true;
    host.join();
    audio.join();
    EXPECT_EQ (processor.getOpenEditor(), nullptr);
}
} // namespace
