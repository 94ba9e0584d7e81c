/*
 * Checks how the wave processor registers the points of 19 waves as host parameters and how a
 * changed point travels into the audio and display tables. A small host without sound repeats the
 * start-up, and a listener counts the event sent when a wave's tables are ready. Most tests set a
 * parameter by index, which marks its wave dirty, and then run blocks one at a time. The first
 * block redraws the wave, the second builds the tables from it and posts the event. The rebuild
 * tests settle the host first, so that only their own changes are seen.
 */
#include "core/AudioProcessorBase.h"
#include "core/EventIds.h"
#include "core/HostParameterList.h"
#include "core/ProcessorParameters.h"
#include "synth/WaveProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// The start-up order of the synthesizer: the processor's own 453 parameters, then the wave
// processor is created, makes its waves and registers the wave points.
class WaveHost : public vn::AudioProcessorBase
{
public:
    // With startPlayback false the waves stay dirty after construction, so a test can watch them
    // being built block by block. With true, prepareToPlay has finished them before the
    // constructor returns.
    explicit WaveHost (bool startPlayback = true)
    {
        vn::ProcessorParameters::registerAll (*this);
        waveProcessor = new vn::WaveBandlimitedProcessor (this, wavePorts);
        waveProcessor->createWaves (1);
        waveProcessor->registerParameters();
        setWaveProcessor (waveProcessor);
        if (startPlayback)
            prepareToPlay (44100.0, 512);
    }

    void renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int startSample, int numSamples) override
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, startSample, numSamples);
    }

    // One call moves a waiting wave one rebuild step on, so the tests use the number of calls as
    // their clock.
    void hostBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        processBlock (buffer, midi);
    }

    // Handed to the wave processor before registration. Afterwards x, y and type of each group
    // point at the registered ports, indexed by wave and then by point from 0.
    vn::WavePortGroup wavePorts[19];
    vn::WaveBandlimitedProcessor* waveProcessor = nullptr;
};

// Counts event 72 as a responder on the processor side sees it.
struct TableEvents : vn::EventResponder
{
    // Call this before the blocks or the playback start whose events are to be counted; earlier
    // ones are missed.
    void listenTo (vn::EventDispatcher* d)
    {
        setDispatcher (d);
        registerForEvent (vn::actionEventType, vn::eventids::waveTablesUpdated);
    }
    void handleEvent (const vn::Event& e) override
    {
        if (e.id == vn::eventids::waveTablesUpdated)
            ++count;
    }
    int count = 0;
};

// The tests address parameters by index through JUCE calls such as setParameter and
// getParameterName, which JUCE marks as deprecated.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

int expectedWave (int index)
{
    // Waves 0 to 9 have their points in two runs of 600 parameters, 20 points of 3 values per wave
    // in each run, hence the remainder. Index 1053 gives i = 600, remainder 0, wave 0 again. From
    // 1653 on, each envelope shape has its 40 points together: 2732 gives 10 + 1079 / 120 = 18.
    const int i = index - 453;
    if (i < 1200)
        return (i % 600) / 60;
    return 10 + (i - 1200) / 120;
}

TEST (WaveProcessor, RegistersTheWavePointsInHostOrder)
{
    WaveHost host;
    ASSERT_EQ (host.getNumParameters(), 2733);

    // The picks lie mostly at the seams of the layout: the ends of the first run, the start of the
    // second, and the first point of an envelope shape, where only y has a real name.
    const std::pair<int, const char*> names[] = {
        { 453, "Wave1.1 X" }, { 1052, "Wave10.20 Type" }, { 1053, "Wave1.21 X" }, { 1654, "VolEG Attack 1 Y" },
        { 2374, "EG Attack 1 Y" }, { 2732, "EG Loop 40 Type" }, { 1653, "X (Reserved)" }, { 1655, "X (Reserved)" },
        { 2373, "X (Reserved)" }, { 1656, "VolEG Attack 2 X" }, { 2014, "EG1 Attack 1 Y" }, { 2100, "EG1 Attack 30 X" }, { 2220, "EG1 Decay 30 X" },
    };
    for (const auto& [index, name] : names)
        EXPECT_EQ (host.getParameterName (index), juce::String (name)) << index;

    // Every wave parameter against the host parameter list: name, steps, kind, and its wave.
    int placeholders = 0;
    for (int index = 453; index < 2733; ++index)
    {
        const auto* entry = vn::HostParameterList::find (index);
        ASSERT_NE (entry, nullptr);
        const auto* port = host.getPort (index);
        ASSERT_NE (port, nullptr);
        ASSERT_EQ (port->name, juce::String (juce::CharPointer_UTF8 (entry->name.c_str()))) << index;
        ASSERT_EQ (port->kind, entry->kind) << index;
        ASSERT_EQ (port->parameterIndex, index);
        // A reserved port has had its name, kind and index compared by now; the steps and the wave
        // are checked for real wave points only.
        if (port->kind == vn::reservedParameter)
        {
            ++placeholders;
            continue;
        }
        ASSERT_EQ (port->kind, vn::waveShapeParameter) << index;
        ASSERT_EQ (port->steps, entry->steps) << index;
        ASSERT_EQ (port->waveSlot, expectedWave (index)) << index;
    }
    // Nine envelope shapes, each with a reserved x and type at its first point, make 18.
    EXPECT_EQ (placeholders, 18);
}

TEST (WaveProcessor, WaveDataAndThePortTableAgreeWithTheRegistry)
{
    WaveHost host;
    auto* data = host.waveProcessor->getWaveData();
    ASSERT_NE (data, nullptr);
    auto& ports = *host.ports;
    for (int w = 0; w < 19; ++w)
        for (int p = 0; p < 40; ++p)
        {
            SCOPED_TRACE (testing::Message() << "wave " << w << " point " << p);
            const auto& group = host.wavePorts[w];
            ASSERT_EQ (host.getPort (data->xIndex[w][p]), group.x[p]);
            ASSERT_EQ (host.getPort (data->yIndex[w][p]), group.y[p]);
            ASSERT_EQ (host.getPort (data->typeIndex[w][p]), group.type[p]);
            // The y port is compared outside the branch because it is a real parameter even at the
            // fixed corner, where x and type are not.
            ASSERT_EQ (group.y[p], &ports.waveSlots[w].points[p].y);
            const bool fixedPoint = w >= 10 && p == 0;
            if (fixedPoint)
            {
                EXPECT_EQ (group.x[p]->kind, vn::reservedParameter);
                EXPECT_EQ (group.type[p]->kind, vn::reservedParameter);
                // The fixed corner at x = 0, in the slot and in the editor's picture.
                EXPECT_EQ (ports.waveSlots[w].points[0].x.read(), 0.0f);
                EXPECT_EQ (ports.waveSlots[w].points[0].type.read(), 1.0f);
                // Type has steps 0 to 3, so the value 1.0 reads as step 3, the same number the
                // editor's points hold.
                EXPECT_EQ (ports.waveSlots[w].points[0].type.getStepIndex(), 3);
                EXPECT_EQ (data->points[w].x[0], 0);
                EXPECT_EQ (data->points[w].type[0], 3);
            }
            else
            {
                ASSERT_EQ (group.x[p], &ports.waveSlots[w].points[p].x);
                ASSERT_EQ (group.type[p], &ports.waveSlots[w].points[p].type);
            }
        }
}

TEST (WaveProcessor, TableHooks)
{
    WaveHost host;
    auto& wp = *host.waveProcessor;
    EXPECT_EQ (wp.getDisplayTableSize(), 8192);
    EXPECT_EQ (wp.getSpectrumTableSize(), 256);
    for (int w = 0; w < 19; ++w)
    {
        ASSERT_NE (wp.getWave (w), nullptr);
        EXPECT_EQ (wp.getDisplayTable (w), wp.getWave (w)->getDisplayTable());
        // Equal addresses, not equal contents: the wave draws into the very buffer that the port
        // table exposes.
        EXPECT_EQ (wp.getWave (w)->slot.drawnWave.channel[0], host.ports->waveSlots[w].drawnWave.channel[0]);
        if (w < 10)
            EXPECT_NE (wp.getSpectrumTable (w), nullptr);
        else
            EXPECT_EQ (wp.getSpectrumTable (w), nullptr);
    }
    // A wave number outside 0 to 18 gives null on either side of the range, and the display table
    // lookup follows suit.
    EXPECT_EQ (wp.getWave (19), nullptr);
    EXPECT_EQ (wp.getWave (-1), nullptr);
    EXPECT_EQ (wp.getDisplayTable (19), nullptr);
}

struct Rebuilds : testing::Test
{
    // Declared first so that it outlives the dispatcher that holds its registration.
    TableEvents events;
    WaveHost host;

    // The host has already started playback here, so the events of its start-up are not in the
    // count.
    Rebuilds() { events.listenTo (host.dispatcher); }

    // A false entry means that the last change has been taken up, not that the tables are ready:
    // the flag drops in the first step, while rebuildPhase is still 1.
    std::vector<bool> dirtyWaves()
    {
        std::vector<bool> d;
        for (int w = 0; w < 19; ++w)
            d.push_back (host.waveProcessor->getWave (w)->isDirty());
        return d;
    }

    // Two blocks finish the changes made beforehand, provided no wave is halfway through a
    // rebuild. A change made between the steps would need a third block.
    void settle()
    {
        host.hostBlock();
        host.hostBlock();
        events.count = 0;
    }

    std::vector<float> drawn (int w) const
    {
        const float* d = host.ports->waveSlots[w].drawnWave.channel[0];
        return { d, d + 32768 };
    }
    // A copy, so that it can be compared after later blocks have rewritten the buffer. Its first
    // 8192 values are level 0, which the display table must match.
    std::vector<float> pyramid (int w) const
    {
        const float* d = host.ports->waveSlots[w].mipPyramid.channel[0];
        return { d, d + 16380 };
    }
    std::vector<float> display (int w)
    {
        const float* t = host.waveProcessor->getDisplayTable (w);
        std::vector<float> v (8192);
        for (int k = 0; k < 8192; ++k)
            v[(size_t) k] = vn::WaveData::readTable (t, k);
        return v;
    }
};

// Without a playback start in between, the start-up's waves take the two-block path.
TEST (RebuildsAtStartUp, BlocksBuildEveryWaveOverTwoBlocks)
{
    TableEvents events;
    WaveHost host (false);
    events.listenTo (host.dispatcher);
    auto dirtyWaves = [&host] {
        std::vector<bool> d;
        for (int w = 0; w < 19; ++w)
            d.push_back (host.waveProcessor->getWave (w)->isDirty());
        return d;
    };
    EXPECT_EQ (dirtyWaves(), std::vector<bool> (19, true));
    host.hostBlock();
    EXPECT_EQ (dirtyWaves(), std::vector<bool> (19, false));
    EXPECT_EQ (events.count, 0);
    for (int w = 0; w < 19; ++w)
        EXPECT_EQ (host.waveProcessor->getWave (w)->rebuildPhase, 1);
    host.hostBlock();
    EXPECT_EQ (events.count, 19);
    host.hostBlock();
    // A further block with nothing dirty posts nothing, so each wave reports its rebuild once.
    EXPECT_EQ (events.count, 19);

    // The envelope shapes start at their fixed corner; the other waves have no point on.
    for (int w = 10; w < 19; ++w)
        EXPECT_EQ (host.ports->waveSlots[w].mipPyramid.channel[0][0], -1.0f);
}

// Playback start finishes every waiting wave, so the first block already plays them.
TEST (RebuildsAtStartUp, PlaybackStartFinishesEveryWave)
{
    TableEvents events;
    WaveHost host (false);
    events.listenTo (host.dispatcher);
    host.prepareToPlay (48000.0, 4096);
    // The events arrive during prepareToPlay itself, before any block has run.
    EXPECT_EQ (events.count, 19);
    for (int w = 0; w < 19; ++w)
    {
        EXPECT_FALSE (host.waveProcessor->getWave (w)->isDirty()) << w;
        EXPECT_EQ (host.waveProcessor->getWave (w)->rebuildPhase, 0) << w;
    }
    host.hostBlock();
    EXPECT_EQ (events.count, 19);
}

TEST_F (Rebuilds, ChangesMarkTheirWaveAndTheSegmentBefore)
{
    settle();
    struct Case
    {
        int index;
        std::vector<int> marked;
    };
    // Each index is the start of a run, plus the wave's offset, plus 3 per point, plus 0 for x, 1
    // for y or 2 for type. EG1 Decay 8 X is 1653 + 480 + 21 = 2154 in shape 14, which also marks
    // 13. Shapes 10 and 16 open their envelopes, so they mark no other.
    const Case cases[] = {
        { 453 + 60 * 2 + 3 * 4 + 1, { 2 } },       // Wave3.5 Y
        { 1053 + 60 * 9 + 3 * 5 + 2, { 9 } },      // Wave10.26 Type
        { 1653 + 120 * 4 + 3 * 7, { 14, 13 } },    // EG1 Decay 8 X
        { 1653 + 120 * 0 + 3 * 2 + 1, { 10 } },    // VolEG Attack 3 Y
        { 1653 + 120 * 2 + 3 * 0 + 1, { 12, 11 } },// VolEG Loop 1 Y
        { 1653 + 120 * 8 + 3 * 39 + 2, { 18, 17 } }, // EG Loop 40 Type
        { 1653 + 120 * 6 + 3 * 3, { 16 } },        // EG Attack 4 X
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        host.setParameter (c.index, 0.6f);
        std::vector<bool> expected (19, false);
        for (int w : c.marked)
            expected[(size_t) w] = true;
        EXPECT_EQ (dirtyWaves(), expected);
        // Clears the marks of this case, which would otherwise show up in the next one.
        settle();
    }

    // Placeholders and the processor's own parameters mark nothing.
    host.setParameter (1653, 0.5f);
    host.setParameter (4, 0.25f);
    EXPECT_EQ (dirtyWaves(), std::vector<bool> (19, false));
}

TEST_F (Rebuilds, AChangeShowsInTheDrawnWaveThenInTheTablesWithOneEvent)
{
    settle();
    const int w = 2;
    const auto drawnBefore = drawn (w);
    const auto pyramidBefore = pyramid (w);

    // Wave3.1: a single point at level 0.5 gives a flat wave at 0.
    host.setParameter (453 + 60 * w + 2, 1.0f);  // type: step 3
    // The level is 2y - 1, so 0.75 gives 0.5 and 0.25 gives -0.5. Both parameters change before
    // the same block and therefore share one rebuild and one event.
    host.setParameter (453 + 60 * w + 1, 0.75f); // y: level 0.5

    host.hostBlock();
    // Step one touches the drawn wave alone. The sound still plays the old pyramid, and no event
    // may announce tables that are not there yet.
    EXPECT_NE (drawn (w), drawnBefore);
    EXPECT_EQ (drawn (w)[1000], 0.5f);
    EXPECT_EQ (pyramid (w), pyramidBefore);
    EXPECT_EQ (events.count, 0);

    host.hostBlock();
    EXPECT_EQ (pyramid (w)[0], 0.5f);
    const auto level0 = pyramid (w);
    EXPECT_EQ (display (w), std::vector<float> (level0.begin(), level0.begin() + 8192));
    EXPECT_EQ (events.count, 1);

    host.hostBlock();
    EXPECT_EQ (events.count, 1);
}

TEST_F (Rebuilds, AChangeBetweenTheStepsIsRebuiltOneBlockLater)
{
    settle();
    const int w = 5;
    host.setParameter (453 + 60 * w + 2, 1.0f);
    host.setParameter (453 + 60 * w + 1, 0.75f);
    host.hostBlock();  // step one with level 0.5
    // The wave is marked again, but the pending second step goes first and works from the wave
    // already drawn at 0.5. The new level waits for the block after it, so neither change is lost
    // and each gets its own event.
    host.setParameter (453 + 60 * w + 1, 0.25f);  // level -0.5 while the tables are pending
    EXPECT_EQ (drawn (w)[0], 0.5f);

    host.hostBlock();  // step two of the first change
    EXPECT_EQ (events.count, 1);
    EXPECT_EQ (pyramid (w)[0], 0.5f);

    host.hostBlock();  // step one of the second change
    EXPECT_EQ (drawn (w)[0], -0.5f);
    EXPECT_EQ (events.count, 1);
    host.hostBlock();
    EXPECT_EQ (pyramid (w)[0], -0.5f);
    EXPECT_EQ (events.count, 2);
}

TEST_F (Rebuilds, QualityMarksAreTakenUpOnTheNextBlocks)
{
    settle();
    // A point on, so that the two build paths differ.
    host.setParameter (453 + 2, 1.0f);
    // One third is type step 1. With x at 0.5 and y at 1.0 this puts the second point halfway
    // along the wave at level 1.
    host.setParameter (453 + 3 + 2, 1.0f / 3.0f);
    host.setParameter (453 + 3, 0.5f);
    host.setParameter (453 + 4, 1.0f);
    settle();

    host.ports->quality.setStepIndex (4);
    for (int w = 0; w < 10; ++w)
        host.waveProcessor->getWave (w)->markDirty();
    // Copied after the marks but before the next block, so it still holds the tables built at
    // quality step 0.
    const auto cubic = pyramid (0);
    settle();
    EXPECT_NE (pyramid (0), cubic);
    host.ports->quality.setStepIndex (0);
    for (int w = 0; w < 10; ++w)
        host.waveProcessor->getWave (w)->markDirty();
    settle();
    // The comparison is exact: going back to step 0 must reproduce every sample, with nothing left
    // over from step 4.
    EXPECT_EQ (pyramid (0), cubic);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

} // namespace
