/*
 * Checks how pitch bend messages, queued with a sample position, are turned into the signal on an
 * output port. Each test adds events, calls process for one or more segments and then reads the
 * port, which holds either one constant in its first sample or a value per sample. Positions count
 * from the start of the next segment to be processed, and events that lie beyond it are carried on
 * with their position reduced by its length. The last value applied is held between segments, so
 * the order of addEvent and process calls decides every expected result. The remaining tests cover
 * the conversion of 14-bit amounts, allocation while rendering and more events than the lists can
 * hold.
 */
#include "synth/MidiCc.h"

#include "support/AllocationCounterHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Lies outside the bend range of -1 to 1 that the table uses, so a sample still holding it was not
// written by process.
constexpr float untouched = 99.0f;

struct Bend
{
    float value;
    int position;
};

// One expected run of equal samples [from, to) in a segment.
struct Run
{
    int from;
    int to;
    float value;
};

// For a constant port the table gives the single run [0, 1), because only the first sample is
// checked then. For a per-sample port the runs together cover the whole length.
struct Segment
{
    int length;
    bool perSample;  // false: a constant port
    std::vector<Run> runs;
};

struct Case
{
    const char* name;
    float before;               // held value at the start
    std::vector<Bend> events;   // added for the host block
    std::vector<Segment> segments;
    float heldAfter;
};

class PitchBendSignal : public ::testing::Test
{
protected:
    PitchBendSignal() : root (nullptr), cc (&root, &root.ports->pitchBend) {}

    vn::MonoBlock& out() { return root.ports->pitchBend; }

    // Also clears perSample, so a true flag seen after process was set by that call and is not
    // left over from the segment before.
    void fillSentinel()
    {
        for (float& v : out().data)
            v = untouched;
        out().perSample = false;
    }

    // An event at 0 followed by a one-sample segment makes the value the held one and leaves that
    // event used up, so the next event positions count from a fresh start.
    void startFrom (float value)
    {
        cc.addEvent (value, 0);
        cc.process (1);
    }

    // Declared before cc, which is constructed with pointers to this node and to its pitch bend
    // port.
    vn::AudioNode root;
    vn::MidiCc cc;
};

TEST_F (PitchBendSignal, SegmentTable)
{
    // Positions count from the start of the first segment of the case. For the event at 700, two
    // segments of 300 leave 700 - 600 = 100, so the third segment changes at its sample 100. A
    // change at sample 0 alone still gives a constant port, whereas one at any later sample inside
    // the segment makes it per-sample.
    const std::vector<Case> cases = {
        { "two messages in one 300-sample segment", 0.0f, { { 0.5f, 0 }, { -0.25f, 100 } },
          { { 300, true, { { 0, 100, 0.5f }, { 100, 300, -0.25f } } } }, -0.25f },
        { "no message: the constant held value", 0.3f, {}, { { 256, false, { { 0, 1, 0.3f } } } }, 0.3f },
        { "one message at 0: the constant new value", 0.3f, { { -0.7f, 0 } },
          { { 256, false, { { 0, 1, -0.7f } } } }, -0.7f },
        { "segments of 200 and 100, a message at 250", 0.1f, { { 0.9f, 250 } },
          { { 200, false, { { 0, 1, 0.1f } } }, { 100, true, { { 0, 50, 0.1f }, { 50, 100, 0.9f } } } }, 0.9f },
        { "two messages at the same position: the later wins", 0.0f, { { 0.2f, 64 }, { 0.8f, 64 } },
          { { 128, true, { { 0, 64, 0.0f }, { 64, 128, 0.8f } } } }, 0.8f },
        { "a message at exactly n belongs to the next segment", 0.0f, { { 0.6f, 100 } },
          { { 100, false, { { 0, 1, 0.0f } } }, { 100, false, { { 0, 1, 0.6f } } } }, 0.6f },
        { "an earlier position after a later one takes effect where filling stands", 0.0f,
          { { 0.5f, 100 }, { -0.5f, 40 } }, { { 200, true, { { 0, 100, 0.0f }, { 100, 200, -0.5f } } } }, -0.5f },
        { "several messages at 0 only: constant, the last shows", 0.0f, { { 0.1f, 0 }, { 0.2f, 0 }, { 0.3f, 0 } },
          { { 64, false, { { 0, 1, 0.3f } } } }, 0.3f },
        { "a message beyond the host block waits for a later segment", 0.0f, { { 1.0f, 700 } },
          { { 300, false, { { 0, 1, 0.0f } } }, { 300, false, { { 0, 1, 0.0f } } }, { 200, true, { { 0, 100, 0.0f }, { 100, 200, 1.0f } } } },
          1.0f },
        { "the last sample of a segment", 0.0f, { { -1.0f, 511 } },
          { { 512, true, { { 0, 511, 0.0f }, { 511, 512, -1.0f } } } }, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // All cases share one MidiCc, so each starts by setting its own held value. This relies on
        // the segments of the case before having used up all its events.
        startFrom (c.before);
        for (const auto& e : c.events)
            cc.addEvent (e.value, e.position);

        for (size_t s = 0; s < c.segments.size(); ++s)
        {
            SCOPED_TRACE ("segment " + std::to_string (s));
            const auto& seg = c.segments[s];
            fillSentinel();
            cc.process (seg.length);
            // Checked first, since the flag decides how many samples of the port mean anything.
            ASSERT_EQ (out().perSample, seg.perSample);
            for (const auto& run : seg.runs)
                for (int i = run.from; i < run.to; ++i)
                    ASSERT_EQ (out().data[i], run.value) << "sample " << i;
            if (seg.perSample)
                for (int i = seg.length; i < vn::maxBlockSize; ++i)
                    ASSERT_EQ (out().data[i], untouched) << "written past the segment at " << i;
        }
        EXPECT_EQ (cc.getHeldValue(), c.heldAfter);
    }
}

// The two halves have different divisors, so that both ends are reached exactly. Below the centre,
// 4096 gives (4096 - 8192) / 8192 = -0.5; above it, 12288 gives 4096 / 8191, slightly more than
// 0.5, and 16383 gives 8191 / 8191 = 1.
TEST (PitchBendValue, FourteenBitAmounts)
{
    EXPECT_EQ (vn::MidiCc::valueFromAmount (0), -1.0f);
    EXPECT_EQ (vn::MidiCc::valueFromAmount (4096), -0.5f);
    EXPECT_EQ (vn::MidiCc::valueFromAmount (8192), 0.0f);
    EXPECT_EQ (vn::MidiCc::valueFromAmount (12288), 4096.0f / 8191.0f);
    EXPECT_FLOAT_EQ (vn::MidiCc::valueFromAmount (12288), 0.50006104f);
    EXPECT_EQ (vn::MidiCc::valueFromAmount (16383), 1.0f);
}

TEST_F (PitchBendSignal, CarriedEventsApplyBeforeTheSegmentsNewOnes)
{
    // A message at 350 of a 300-sample block is carried to sample 50 of the next block; a new
    // message at sample 20 of that block comes after it and so takes effect at 50.
    cc.addEvent (0.4f, 350);
    cc.process (300);
    EXPECT_FALSE (out().perSample);
    EXPECT_EQ (out().data[0], 0.0f);

    cc.addEvent (-0.4f, 20);
    fillSentinel();
    cc.process (100);
    ASSERT_TRUE (out().perSample);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (out().data[i], 0.0f) << i;
    for (int i = 50; i < 100; ++i)
        ASSERT_EQ (out().data[i], -0.4f) << i;
    EXPECT_EQ (cc.getHeldValue(), -0.4f);
}

TEST_F (PitchBendSignal, HeldValueCarriesAcrossBlocks)
{
    cc.addEvent (0.25f, 10);
    cc.process (64);
    // The change at sample 10 was used up by the 64-sample segment, so these blocks have no events
    // and must fall back to a constant port with the held value.
    for (int block = 0; block < 3; ++block)
    {
        fillSentinel();
        cc.process (512);
        EXPECT_FALSE (out().perSample);
        EXPECT_EQ (out().data[0], 0.25f);
    }
}

TEST_F (PitchBendSignal, RenderingAllocatesNothing)
{
    namespace counting = vn::test::allocations;
    counting::reset();
    {
        counting::CountingScope scope;
        for (int block = 0; block < 64; ++block)
        {
            // The positions are out of order and run up to 899, past the 512 samples processed per
            // round, so the measured work includes late and carried events as well as plain ones.
            for (int i = 0; i < 40; ++i)
                cc.addEvent (static_cast<float> (i) / 40.0f, (i * 37 + block) % 900);
            cc.process (300);
            cc.process (212);
        }
    }
    const auto c = counting::counts();
    EXPECT_EQ (c.allocations, 0) << counting::whereAllocated();
    EXPECT_EQ (c.locks, 0);
}

TEST_F (PitchBendSignal, FloodOfMessagesKeepsTheLastValueWithinCapacity)
{
    // More messages than the lists hold: nothing grows, and the block still ends on the last
    // message's value.
    const int count = vn::MidiCc::eventCapacity + 1000;
    for (int i = 0; i < count; ++i)
        cc.addEvent (static_cast<float> (i) / static_cast<float> (count), i % 512);
    // Added last but at an earlier position than some of the events before it, so it must still
    // win by order of arrival and be in force at the final sample.
    cc.addEvent (-0.125f, 400);
    fillSentinel();
    cc.process (512);
    EXPECT_TRUE (out().perSample);
    EXPECT_EQ (out().data[511], -0.125f);
    EXPECT_EQ (cc.getHeldValue(), -0.125f);

    // Carried events overflowing too: the last one far beyond the block still arrives.
    for (int i = 0; i < count; ++i)
        cc.addEvent (0.5f, 600 + i);
    cc.addEvent (0.75f, 600 + count);
    // The guard limits the wait to 64 blocks of 512 samples, so a value that never arrives fails
    // the check below instead of looping forever.
    for (int guard = 0; guard < 64 && cc.getHeldValue() != 0.75f; ++guard)
        cc.process (512);
    EXPECT_EQ (cc.getHeldValue(), 0.75f);
}
} // namespace
