/*
 * Drives the voice allocator with notes and MIDI, and compares the exact order of voice calls,
 * rendered segments, pool contents and status texts with written expectations. Fake voices write
 * their calls into a log shared with the harness, which acts as the allocator's client and cuts
 * host blocks into sub-blocks. Queued MIDI is applied while a sub-block renders, whereas the step
 * tables call the allocator directly and so test allocation without timing. A randomised run
 * checks the invariants behind those examples, and a last test repeats the path through the real
 * processor base class.
 */
#include "core/AudioProcessorNotesBase.h"
#include "core/EventIds.h"
#include "core/VoiceAllocator.h"
#include "support/ProcessorFixtures.h"
#include "core/ToneBase.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using vn::NoteEvent;
using vn::ToneBase;
using vn::VoiceAllocator;

// A voice that writes every call it gets into a shared log. It is idle until its first retriggering
// note-on; once released it finishes after `releaseRenders` renders (a fade shortens that to one).
class FakeTone : public ToneBase
{
public:
    // The log is kept by reference so that calls to different voices land in one sequence. It has
    // to outlive the voice.
    FakeTone (vn::AudioNode* parent, int voiceId, std::vector<std::string>& sharedLog)
        : ToneBase (parent), id (voiceId), log (sharedLog)
    {
    }

    // Only a retriggering note-on revives the voice and cancels a running release. A legato
    // note-on is logged but leaves the countdown alone, so a voice that is already ending still
    // ends.
    void noteOn (int n, int velocity, bool retrigger, int previousNote) override
    {
        ToneBase::noteOn (n, velocity, retrigger, previousNote);
        write ("on " + std::to_string (n) + " " + std::to_string (velocity) + (retrigger ? " r " : " - ")
               + std::to_string (previousNote));
        if (retrigger)
        {
            finished = false;
            rendersLeft = -1;
        }
    }

    // A negative note means the key is really up and starts the release. Any other note is a
    // fallback to a key that is still held: the voice gets its pitch in n and keeps sounding.
    void noteOff (int n, int velocity) override
    {
        write ("off " + std::to_string (n) + " " + std::to_string (velocity));
        if (n < 0)
            release();
    }

    void allNotesOff() override
    {
        write ("all");
        release();
    }

    // Unlike a release, a fade overwrites whatever countdown is running, so a voice with many
    // release renders left can be brought to an early end.
    void fadeOut() override
    {
        write ("fade");
        rendersLeft = fadeRenders;
    }

    bool isFinished() override { return finished; }

    // The countdown goes by calls and not by samples, so an empty segment uses up one render too.
    // With releaseRenders at 2, the second render after the release sets the finished flag. At -1
    // or 0 nothing is counted.
    void renderBlock (int numSamples) override
    {
        rendered.push_back (numSamples);
        if (rendersLeft > 0 && --rendersLeft == 0)
            finished = true;
    }

    const int id;
    // True at first because a new voice waits in the free pool without a note.
    bool finished = true;
    int releaseRenders = 1000000; // effectively forever unless a test says otherwise
    int fadeRenders = 1000000;
    // -1 means not released, a positive number is the renders still to come, and 0 means the
    // countdown has run out.
    int rendersLeft = -1;
    std::vector<int> rendered;

private:
    // The guard keeps a second release from restarting the countdown, and keeps a release that
    // arrives during a fade from lengthening it.
    void release()
    {
        if (rendersLeft < 0)
            rendersLeft = releaseRenders;
    }

    void write (const std::string& text)
    {
        if (logCalls)
            log.push_back ("v" + std::to_string (id) + " " + text);
    }

public:
    bool logCalls = true;

private:
    std::vector<std::string>& log;
};

struct Segment
{
    int start;
    int length;
    int position; // song position in samples when the segment renders
    // The index is into the harness's list of sub-blocks. It is -1 when a test calls the
    // allocator's renderSubBlock directly, because no sub-block has been recorded then.
    int subBlock; // index of the sub-block it belongs to
};

struct SubBlock
{
    int start;
    int length;
};

// Plays the processor's part: renders segments through the allocator, keeps a song position in
// samples, drives host blocks as the block driver does (sub-blocks of at most 512 samples).
class Harness : public VoiceAllocator::Client
{
public:
    // Voices go into the free pool in id order and are taken from its back, so the highest id
    // plays first: with eight voices the first note gets v7, the next v6. The expected strings
    // throughout depend on this.
    explicit Harness (int voiceCount, int polyphony = 12)
    {
        for (int i = 0; i < voiceCount; ++i)
        {
            voices.push_back (std::make_unique<FakeTone> (&root, i, log));
            allocator.addFreeVoice (voices.back().get());
        }
        setPolyphony (polyphony);
    }

    // The pool limit is twice the polyphony, which leaves room for fading voices beside the held
    // and releasing ones. Polyphony 4 allows 8 voices in use, however many voices really exist.
    void setPolyphony (int p)
    {
        allocator.setPolyphony (p);
        allocator.setVoicePoolSize (2 * p);
    }

    // The segment is logged before its voices render, with the song position as it stands at the
    // segment's first sample. Logging it first puts it between the note calls that came before and
    // after it.
    void renderSegment (int startSample, int numSamples) override
    {
        segments.push_back ({ startSample, numSamples, position, static_cast<int> (subBlocks.size()) - 1 });
        if (logSegments)
            log.push_back ("seg " + std::to_string (startSample) + "+" + std::to_string (numSamples) + " @"
                           + std::to_string (position));
        allocator.renderVoices (startSample, numSamples);
    }

    void renderVoice (ToneBase& voice, int, int numSamples) override { voice.renderBlock (numSamples); }
    // The allocator moves the position through this call while it works inside a sub-block, and
    // processBlock calls it as well once the sub-block is done.
    void advancePosition (int numSamples) override { position += numSamples; }
    void postStatusText (const juce::String& text) override { texts.push_back (text.toStdString()); }

    // MIDI is queued once per host block, with positions counted from the start of that block,
    // before any sub-block renders. A block of 0 samples still queues its events but renders
    // nothing, so they wait for a later block.
    void processBlock (int numSamples, const juce::MidiBuffer& midi)
    {
        allocator.queueMidi (midi);
        for (int start = 0; start < numSamples; start += 512)
        {
            const int n = std::min (512, numSamples - start);
            subBlocks.push_back ({ start, n });
            allocator.renderSubBlock (start, n);
            // This adds the whole sub-block, although segments inside it already saw the position
            // move. The totals checked in the tests therefore hold only if the allocator's own
            // advances cancel out by the time renderSubBlock returns.
            advancePosition (n);
        }
    }

    void processBlock (int numSamples) { processBlock (numSamples, juce::MidiBuffer()); }

    FakeTone& voice (int id) { return *voices[static_cast<std::size_t> (id)]; }

    // Taking the log also empties it, so each check sees just the calls made since the previous
    // one.
    std::string takeLog()
    {
        std::string all;
        for (const auto& line : log)
            all += (all.empty() ? "" : ", ") + line;
        log.clear();
        return all;
    }

    std::string takeTexts()
    {
        std::string all;
        for (const auto& t : texts)
            all += (all.empty() ? "" : " | ") + t;
        texts.clear();
        return all;
    }

    // Lists the pool from front to back. The cast is valid because the voices handed to the
    // allocators in these tests are all FakeTones.
    static std::string ids (const vn::RingDeque<ToneBase*>& pool)
    {
        std::string s;
        for (std::size_t i = 0; i < pool.size(); ++i)
            s += (s.empty() ? "" : " ") + std::to_string (static_cast<FakeTone*> (pool[i])->id);
        return s;
    }

    // The number before the colon is the key under which the allocator holds the voice, which in
    // Mono and Legato need not be the note that sounds.
    std::string held() const
    {
        std::string s;
        for (const auto& h : allocator.getHeldVoices())
            s += (s.empty() ? "" : " ") + std::to_string (h.note) + ":"
                 + std::to_string (static_cast<FakeTone*> (h.voice)->id);
        return s;
    }

    // Members are destroyed in reverse order, so the allocator goes first, then the voices, and
    // the log and parent node that the voices refer to go after them. Moving these declarations
    // would break that.
    vn::AudioNode root { nullptr }; // the voices' parent, as the processor's node is
    std::vector<std::string> log;
    std::vector<std::string> texts;
    std::vector<std::unique_ptr<FakeTone>> voices;
    std::vector<Segment> segments;
    std::vector<SubBlock> subBlocks;
    int position = 0;
    bool logSegments = true;
    VoiceAllocator allocator { *this };
};

// Every note has velocity 100 on channel 1, and each pair gives the sample position first and the
// note second.
juce::MidiBuffer noteOns (std::initializer_list<std::pair<int, int>> positionAndNote)
{
    juce::MidiBuffer midi;
    for (const auto& [position, note] : positionAndNote)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
    return midi;
}

//==============================================================================
// The voice interface's own behaviour.

class BareTone : public ToneBase
{
public:
    using ToneBase::ToneBase;
    bool isFinished() override { return true; }
    void renderBlock (int) override {}
};

TEST (ToneBase, GetNoteReturnsTheNoteOfTheLastNoteOn)
{
    vn::AudioNode root (nullptr);
    BareTone tone (&root);
    // A child node shares the math object of its parent.
    EXPECT_EQ (tone.math, root.math);
    EXPECT_TRUE (tone.isFinished());
    tone.noteOn (60, 100, true, -1);
    tone.noteOn (64, 90, false, -1);
    tone.noteOff (-1, 0);
    tone.allNotesOff();
    tone.fadeOut();
    // The second note-on counts although it does not retrigger. The release, all-notes-off and
    // fade calls in between leave the note as it was, including the note-off that passes -1.
    EXPECT_EQ (tone.getNote(), 64);
}

//==============================================================================
// Splitting sub-blocks at the queued events.

struct SplitCase
{
    const char* name;
    std::vector<int> blockSizes;
    // Needs one inner list for each entry in blockSizes, since the loop indexes it by block
    // without a check. A block without events gets an empty list.
    std::vector<std::vector<std::pair<int, int>>> eventsPerBlock; // (position, note) for each block
    const char* expected;                                         // segments and note-ons, in order
};

TEST (NoteQueue, SplitterPlansAndThePositionEachSegmentSees)
{
    // An event is applied between two segments, so the one before it ends exactly at its sample.
    // An event at the very start of a sub-block leaves an empty segment such as 0+0, while two
    // events at the same sample have no segment between them. In the carried case 300 - 256 = 44.
    // In the one after it, the note at 10 waits behind 600 - 256 = 344, and both play at sample
    // 344 - 256 = 88 of the third block.
    const SplitCase cases[] = {
        { "0, 100, 100 in 512",
          { 512 },
          { { { 0, 60 }, { 100, 61 }, { 100, 62 } } },
          "seg 0+0 @0, v7 on 60 100 r -1, seg 0+100 @0, v6 on 61 100 r 60, v5 on 62 100 r 61, seg 100+412 @100" },
        { "10, 20, 20, 30 in 512",
          { 512 },
          { { { 10, 60 }, { 20, 61 }, { 20, 62 }, { 30, 63 } } },
          "seg 0+10 @0, v7 on 60 100 r -1, seg 10+10 @10, v6 on 61 100 r 60, v5 on 62 100 r 61, "
          "seg 20+10 @20, v4 on 63 100 r 62, seg 30+482 @30" },
        { "600 in a block of 1024 applies at 88 of the second sub-block",
          { 1024 },
          { { { 600, 60 } } },
          "seg 0+512 @0, seg 512+88 @512, v7 on 60 100 r -1, seg 600+424 @600" },
        { "an event past the block carries into the next block",
          { 256, 256, 256 },
          { { { 300, 60 } }, {}, {} },
          "seg 0+256 @0, seg 0+44 @256, v7 on 60 100 r -1, seg 44+212 @300, seg 0+256 @512" },
        { "an event queued behind a carried one never goes back in time",
          { 256, 256, 256 },
          { { { 600, 60 } }, { { 10, 61 } }, {} },
          "seg 0+256 @0, seg 0+256 @256, seg 0+88 @512, v7 on 60 100 r -1, v6 on 61 100 r 60, seg 88+168 @600" },
        { "events at the last sample and the first of the next sub-block",
          { 1024 },
          { { { 511, 60 }, { 512, 61 } } },
          "seg 0+511 @0, v7 on 60 100 r -1, seg 511+1 @511, seg 512+0 @512, v6 on 61 100 r 60, seg 512+512 @512" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh harness for each case resets the song position, the queue and the voice order,
        // so every case starts at @0 with v7.
        Harness h (8);
        for (std::size_t b = 0; b < c.blockSizes.size(); ++b)
        {
            juce::MidiBuffer midi;
            for (const auto& [position, note] : c.eventsPerBlock[b])
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
            h.processBlock (c.blockSizes[b], midi);
        }
        EXPECT_EQ (h.takeLog(), c.expected);

        int total = 0;
        for (int size : c.blockSizes)
            total += size;
        // The position must come out right at the end as well as at each segment: 1024 samples in
        // two sub-blocks add up to 1024, however many events split them.
        EXPECT_EQ (h.position, total) << "the position advances by exactly the rendered samples";
    }
}

TEST (NoteQueue, MidiIsReadFromRawBytesOnAnyChannelWithDataMasked)
{
    Harness h (4);
    juce::MidiBuffer midi;
    const juce::uint8 onMasked[] = { 0x9f, 0x80 | 60, 0xff };  // channel 16, bytes with the top bit set
    const juce::uint8 onZero[] = { 0x93, 62, 0 };               // note-on with velocity 0 is a note-off
    const juce::uint8 off[] = { 0x85, 0x80 | 60, 0x40 };        // note-off keeps no velocity
    const juce::uint8 pitchBend[] = { 0xe0, 0, 64 };            // not a note event
    const juce::uint8 allOff[] = { 0xb2, 123, 0 };
    midi.addEvent (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 30), 0);
    midi.addEvent (onMasked, 3, 1);
    midi.addEvent (pitchBend, 3, 2);
    midi.addEvent (onZero, 3, 3);
    midi.addEvent (off, 3, 4);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 50), 5);
    midi.addEvent (allOff, 3, 6);
    h.allocator.queueMidi (midi);

    const auto& q = h.allocator.getNoteQueue();
    ASSERT_EQ (q.size(), 6u);
    // The columns are position, note, velocity and type, where type 0 is a note-on, 1 a note-off
    // and 2 all notes off. Seven events went in and the pitch bend is dropped. The byte 0xff loses
    // its top bit and gives velocity 127.
    const int expected[6][4] = { { 0, 62, 30, 0 }, { 1, 60, 127, 0 }, { 3, 62, 0, 1 },
                                 { 4, 60, 0, 1 },  { 5, 64, 50, 0 },  { 6, 0, 0, 2 } };
    for (std::size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (q[i].position, expected[i][0]);
        EXPECT_EQ (q[i].note, expected[i][1]);
        EXPECT_EQ (q[i].velocity, expected[i][2]);
        EXPECT_EQ (q[i].type, expected[i][3]);
    }

    // The queue filled above is now played, so the same events are followed from raw bytes to
    // voice calls.
    h.logSegments = false;
    h.allocator.renderSubBlock (0, 16);
    // The last note takes v1, not v3 or v2, because released voices stay out of the free pool
    // until they finish. Its previous note is 60, the latest note-on, although that key is already
    // up.
    EXPECT_EQ (h.takeLog(), "v3 on 62 30 r -1, v2 on 60 127 r 62, v3 off -1 0, v2 off -1 0, v1 on 64 50 r 60, v1 all");
    EXPECT_EQ (h.held(), "");
    EXPECT_EQ (Harness::ids (h.allocator.getReleasingVoices()), "3 2 1");
}

//==============================================================================
// Poly allocation: each step's voice calls, the pools afterwards, and the status texts.

struct PoolStep
{
    const char* action; // "on N", "off N", "all", "poly P" (polyphony P, pool 2P), "finish V" (then render)
    const char* calls;
    // Two voices on the same note appear as two entries, the earlier one first.
    const char* held;      // note:voice in key order
    const char* releasing; // oldest first
    const char* fading;    // oldest first
    const char* free;      // back is taken first
    // Status texts posted during the step, joined by a bar; empty when nothing was refused, faded
    // or cut.
    const char* text;
};

constexpr const char* unable = "Unable to play note. Maximum polyphony has been reached.";
constexpr const char* faded = "Releasing note faded out. Maximum polyphony has been reached.";
constexpr const char* cut = "Releasing note cut off. Maximum polyphony has been reached.";

// Runs each action on the same harness and compares the whole state after it, so a step depends on
// all the steps before it. Inserting or removing one shifts the voice numbers in the rest of the
// table.
void runSteps (Harness& h, const std::vector<PoolStep>& steps)
{
    h.logSegments = false;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.action);
        // An action without a number, such as "all", leaves value at 0, which that branch does not
        // use.
        std::istringstream in (step.action);
        std::string verb;
        int value = 0;
        in >> verb >> value;
        // The velocity falls by one for each semitone above 60, so 64 gets 96 and 67 gets 93. That
        // makes it visible which key's velocity a voice receives. The call bypasses the MIDI
        // queue, so the event's position of 0 plays no part.
        if (verb == "on")
            h.allocator.startNote ({ 0, value, 100 - (value - 60), NoteEvent::noteOnType });
        else if (verb == "off")
            h.allocator.stopNote (value);
        else if (verb == "all")
            h.allocator.stopAllNotes();
        else if (verb == "poly")
            h.setPolyphony (value);
        else if (verb == "finish")
        {
            // The flag alone moves nothing. The voice changes pool when the allocator next renders
            // and finds it finished, hence the render call.
            h.voice (value).finished = true;
            h.allocator.renderVoices (0, 32);
        }
        else
            FAIL() << "unknown action";

        EXPECT_EQ (h.takeLog(), step.calls);
        EXPECT_EQ (h.held(), step.held);
        EXPECT_EQ (Harness::ids (h.allocator.getReleasingVoices()), step.releasing);
        EXPECT_EQ (Harness::ids (h.allocator.getFadingVoices()), step.fading);
        EXPECT_EQ (Harness::ids (h.allocator.getFreeVoices()), step.free);
        EXPECT_EQ (h.takeTexts(), step.text);
    }
}

TEST (VoiceAllocation, PolyStealing)
{
    Harness h (8, 4); // polyphony 4, pool 8: every voice can be in use
    // The order of decisions can be followed from the counts. With four held, note 64 is refused
    // and nothing changes. Later two held plus two releasing reach 4, so v7 starts to fade and the
    // new note takes v3 from the back of the free pool. The fading voice no longer counts towards
    // the polyphony, only towards the pool of 8.
    runSteps (h, {
        { "on 60", "v7 on 60 100 r -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
        { "on 61", "v6 on 61 99 r 60", "60:7 61:6", "", "", "0 1 2 3 4 5", "" },
        { "on 62", "v5 on 62 98 r 61", "60:7 61:6 62:5", "", "", "0 1 2 3 4", "" },
        { "on 63", "v4 on 63 97 r 62", "60:7 61:6 62:5 63:4", "", "", "0 1 2 3", "" },
        // Four held: a fifth note is refused.
        { "on 64", "", "60:7 61:6 62:5 63:4", "", "", "0 1 2 3", unable },
        { "off 60", "v7 off -1 0", "61:6 62:5 63:4", "7", "", "0 1 2 3", "" },
        { "off 61", "v6 off -1 0", "62:5 63:4", "7 6", "", "0 1 2 3", "" },
        // Two held and two releasing: the older releasing voice fades, a free one plays.
        { "on 64", "v7 fade, v3 on 64 96 r 63", "62:5 63:4 64:3", "6", "7", "0 1 2", faded },
        { "on 65", "v6 fade, v2 on 65 95 r 64", "62:5 63:4 64:3 65:2", "", "7 6", "0 1", faded },
        { "off 62", "v5 off -1 0", "63:4 64:3 65:2", "5", "7 6", "0 1", "" },
        { "off 63", "v4 off -1 0", "64:3 65:2", "5 4", "7 6", "0 1", "" },
        { "on 66", "v5 fade, v1 on 66 94 r 65", "64:3 65:2 66:1", "4", "7 6 5", "0", faded },
        { "off 64", "v3 off -1 0", "65:2 66:1", "4 3", "7 6 5", "0", "" },
        { "on 67", "v4 fade, v0 on 67 93 r 66", "65:2 66:1 67:0", "3", "7 6 5 4", "", faded },
        { "off 65", "v2 off -1 0", "66:1 67:0", "3 2", "7 6 5 4", "", "" },
        // 4 fading, 2 releasing, 2 held fill the pool of 8: the oldest fading voice is cut and reused.
        { "on 68", "v7 on 68 92 r 67", "66:1 67:0 68:7", "3 2", "6 5 4", "", cut },
        // Held and releasing now exceed the polyphony: the oldest releasing voice stops at once, and
        // the pool is still full, so the oldest fading voice is cut.
        { "on 69", "v6 on 69 91 r 68", "66:1 67:0 68:7 69:6", "2", "5 4", "3", cut },
        // A voice that finishes returns to the back of the free pool, from whichever pool.
        { "finish 4", "", "66:1 67:0 68:7 69:6", "2", "5", "3 4", "" },
        { "finish 1", "", "67:0 68:7 69:6", "2", "5", "3 4 1", "" },
        // The same note twice holds two voices; one note-off releases both, in insertion order.
        { "on 67", "v2 fade, v1 on 67 93 r 69", "67:0 67:1 68:7 69:6", "", "5 2", "3 4", faded },
        { "off 67", "v0 off -1 0, v1 off -1 0", "68:7 69:6", "0 1", "5 2", "3 4", "" },
        { "off 50", "", "68:7 69:6", "0 1", "5 2", "3 4", "" },
        { "all", "v7 all, v6 all", "", "0 1 7 6", "5 2", "3 4", "" },
    });
}

TEST (VoiceAllocation, PolyTrimAfterLoweringThePolyphony)
{
    // Polyphony drops from 4 to 2 during the run, and with it the pool from 8 to 4. The change
    // itself touches no voice; the surplus is dealt with when the next note starts.
    Harness h (8, 4);
    // At note 63 the stopped v7 goes to the back of the free pool, which is why the same step
    // hands it out again. At the final note one held, one releasing and two fading make 4, the
    // pool limit, so v6 is cut and plays the note.
    runSteps (h, {
        { "on 60", "v7 on 60 100 r -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
        { "on 61", "v6 on 61 99 r 60", "60:7 61:6", "", "", "0 1 2 3 4 5", "" },
        { "on 62", "v5 on 62 98 r 61", "60:7 61:6 62:5", "", "", "0 1 2 3 4", "" },
        { "all", "v7 all, v6 all, v5 all", "", "7 6 5", "", "0 1 2 3 4", "" },
        { "poly 2", "", "", "7 6 5", "", "0 1 2 3 4", "" },
        // Three releasing against a polyphony of 2: the oldest stops silently and is reused, the next
        // one fades.
        { "on 63", "v6 fade, v7 on 63 97 r 62", "63:7", "5", "6", "0 1 2 3 4", faded },
        { "on 64", "v5 fade, v4 on 64 96 r 63", "63:7 64:4", "", "6 5", "0 1 2 3", faded },
        { "on 65", "", "63:7 64:4", "", "6 5", "0 1 2 3", unable },
        { "off 63", "v7 off -1 0", "64:4", "7", "6 5", "0 1 2 3", "" },
        // Held + releasing reach 2, and held + releasing + fading reach the pool of 4: cut.
        { "on 65", "v6 on 65 95 r 64", "64:4 65:6", "7", "5", "0 1 2 3", cut },
    });
}

TEST (VoiceAllocation, EveryVoiceBusyCutsTheOldestInsteadOfTakingFromAnEmptyFreePool)
{
    // The pool limit of 8 cannot be reached with four voices, so counting against it would never
    // ask for a cut. The empty free pool has to trigger it instead.
    Harness h (4, 4); // pool 8 is larger than the four voices that exist
    runSteps (h, {
        { "on 60", "v3 on 60 100 r -1", "60:3", "", "", "0 1 2", "" },
        { "on 61", "v2 on 61 99 r 60", "60:3 61:2", "", "", "0 1", "" },
        { "on 62", "v1 on 62 98 r 61", "60:3 61:2 62:1", "", "", "0", "" },
        { "on 63", "v0 on 63 97 r 62", "60:3 61:2 62:1 63:0", "", "", "", "" },
        { "off 60", "v3 off -1 0", "61:2 62:1 63:0", "3", "", "", "" },
        // The fade is asked for, but no voice is free: the fading voice itself is cut and reused.
        { "on 64", "v3 fade, v3 on 64 96 r 63", "61:2 62:1 63:0 64:3", "", "", "", cut },
        { "poly 8", "", "61:2 62:1 63:0 64:3", "", "", "", "" },
        // Polyphony above the number of voices with all of them held: nothing to take.
        { "on 65", "", "61:2 62:1 63:0 64:3", "", "", "", unable },
        { "off 61", "v2 off -1 0", "62:1 63:0 64:3", "2", "", "", "" },
        { "on 65", "v2 on 65 95 r 64", "62:1 63:0 64:3 65:2", "", "", "", cut },
    });
}

//==============================================================================
// Mono and Legato: one voice, the stack of held keys and the fallback to the previous key.

TEST (VoiceAllocation, MonoAndLegatoFallBackToThePreviousHeldKey)
{
    // Each case is a complete run with its own harness, so v7 is again the first voice in every
    // list.
    struct ModeCase
    {
        int mode;
        std::vector<PoolStep> steps;
    };
    // Velocities: C (60) 100, E (64) 96, G (67) 93.
    const ModeCase cases[] = {
        { VoiceAllocator::mono,
          {
              { "on 60", "v7 on 60 100 r -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "on 64", "v7 on 64 96 - -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "on 67", "v7 on 67 93 - -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 67", "v7 off 64 96", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              // A key that is not held never reaches the voice.
              { "off 67", "", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 50", "", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 64", "v7 off 60 100", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 60", "v7 off -1 0", "", "7", "", "0 1 2 3 4 5 6", "" },
              // A fresh note glides from the last note in Mono.
              { "on 62", "v6 on 62 98 r 67", "62:6", "7", "", "0 1 2 3 4 5", "" },
          } },
        { VoiceAllocator::mono,
          {
              { "on 60", "v7 on 60 100 r -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "on 64", "v7 on 64 96 - -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "on 67", "v7 on 67 93 - -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              // The remaining top key G is the sounding note: no pitch to return to.
              { "off 60", "v7 off -1 0", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 67", "v7 off 64 96", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 64", "v7 off -1 0", "", "7", "", "0 1 2 3 4 5 6", "" },
          } },
        { VoiceAllocator::legato,
          {
              { "on 60", "v7 on 60 100 r -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "on 64", "v7 on 64 96 - -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "on 67", "v7 on 67 93 - -1", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 67", "v7 off 64 0", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 60", "v7 off 64 0", "60:7", "", "", "0 1 2 3 4 5 6", "" },
              { "off 64", "v7 off -1 0", "", "7", "", "0 1 2 3 4 5 6", "" },
              // Legato never glides into a fresh note.
              { "on 62", "v6 on 62 98 r -1", "62:6", "7", "", "0 1 2 3 4 5", "" },
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        Harness h (8, 4);
        h.allocator.setPlayMode (c.mode);
        // The mode set above is still pending until a block starts. An empty MIDI buffer and one
        // rendered sample are enough to bring it into force before the first step.
        h.allocator.queueMidi ({});
        h.allocator.renderSubBlock (0, 1); // applies the all-notes-off of the mode change
        // Throws away the segment lines written by that one-sample render, which would otherwise
        // appear in the first step's calls.
        h.takeLog();
        runSteps (h, c.steps);
    }
}

TEST (VoiceAllocation, MonoStealsReleasingVoicesByTheReleasingCountAlone)
{
    Harness h (4, 2); // polyphony 2, pool 4
    h.allocator.setPlayMode (VoiceAllocator::mono);
    h.allocator.queueMidi ({});
    h.allocator.renderSubBlock (0, 1);
    h.takeLog();
    // When note 61 starts, one voice is releasing, below the limit of 2, so v3 is left to ring.
    // When 62 starts there are two, so the older one, v3, fades and v1 plays.
    runSteps (h, {
        { "on 60", "v3 on 60 100 r -1", "60:3", "", "", "0 1 2", "" },
        { "off 60", "v3 off -1 0", "", "3", "", "0 1 2", "" },
        { "on 61", "v2 on 61 99 r 60", "61:2", "3", "", "0 1", "" },
        { "off 61", "v2 off -1 0", "", "3 2", "", "0 1", "" },
        // Two releasing reach the polyphony of 2 even though nothing is held.
        { "on 62", "v3 fade, v1 on 62 98 r 61", "62:1", "2", "3", "0", faded },
    });
}

TEST (VoiceAllocation, PlayModeChangeReleasesHeldVoicesAtTheStartOfTheNextBlock)
{
    Harness h (4);
    h.processBlock (64, noteOns ({ { 0, 60 }, { 10, 64 } }));
    h.takeLog();
    // Both voices must be held before the switch, or there would be nothing to release.
    EXPECT_EQ (h.held(), "60:3 64:2");

    h.allocator.setPlayMode (VoiceAllocator::legato);
    EXPECT_EQ (h.allocator.getPlayMode(), VoiceAllocator::poly) << "takes effect at the next block";
    h.processBlock (64, noteOns ({ { 5, 67 }, { 6, 69 } }));
    // The release comes ahead of the block's own events, at sample 0, which gives the empty
    // segment. The voices stop in key order, 60 on v3 before 64 on v2. Both new notes are then
    // played by Legato rules: 67 starts v1, and 69 moves it without a retrigger.
    EXPECT_EQ (h.takeLog(), "seg 0+0 @64, v3 all, v2 all, seg 0+5 @64, v1 on 67 100 r -1, seg 5+1 @69, "
                            "v1 on 69 100 - -1, seg 6+58 @70");
    EXPECT_EQ (h.allocator.getPlayMode(), VoiceAllocator::legato);
    EXPECT_EQ (h.held(), "67:1");
    EXPECT_EQ (Harness::ids (h.allocator.getReleasingVoices()), "3 2");
}

//==============================================================================
// A long randomised MIDI stream: the pools stay a partition of the voices and time never runs back.

TEST (VoiceAllocation, RandomisedMidiKeepsEveryVoiceInExactlyOnePool)
{
    constexpr int voiceCount = 16;
    Harness h (voiceCount);
    h.logSegments = false;
    // Thousands of blocks would fill the log with text that this test does not read.
    for (auto& v : h.voices)
        v->logCalls = false;

    // The engine gives the same numbers everywhere for this seed, but the standard leaves the
    // distribution's mapping to each library, and the order in which call arguments draw their
    // numbers is unspecified. Another toolchain may therefore run a different stream, so the final
    // checks ask for minimum counts and not exact ones.
    std::mt19937 random (20261221);
    auto uniform = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };
    // The values reach past the 16 voices that exist, so the run includes limits that can never be
    // met as well as very tight ones.
    const int polyphonies[] = { 1, 2, 4, 8, 12, 16, 24, 32 };

    int expectedPosition = 0;
    int blocksWithCarry = 0, refusedCount = 0, fadedCount = 0, cutCount = 0;
    for (int block = 0; block < 3000; ++block)
    {
        for (auto& v : h.voices)
        {
            // A countdown copies its length when it starts, so new values apply to later releases
            // and fades and leave those already running alone.
            v->releaseRenders = uniform (1, 12);
            v->fadeRenders = uniform (1, 3);
        }
        if (uniform (0, 40) == 0)
            h.setPolyphony (polyphonies[uniform (0, 7)]);
        if (uniform (0, 60) == 0)
            h.allocator.setPlayMode (uniform (0, 2));

        // About one block in 21 is empty. It renders no sub-block, and its events have to survive
        // until a later block.
        const int blockSize = uniform (0, 20) == 0 ? 0 : uniform (1, 1500);
        juce::MidiBuffer midi;
        const int eventCount = uniform (0, 12);
        for (int e = 0; e < eventCount; ++e)
        {
            // Mostly inside the block, sometimes past its end (carried over).
            const int position = uniform (0, 9) == 0 ? blockSize + uniform (0, 900) : uniform (0, std::max (0, blockSize - 1));
            // Only 13 different keys are used, so the same note is often started twice and many
            // note-offs hit a key that is really held.
            const int note = uniform (48, 60);
            // Of the 31 equally likely values, 15 give a note-on, 14 a note-off and 2 all notes
            // off.
            const int kind = uniform (0, 30);
            if (kind < 15)
                midi.addEvent (juce::MidiMessage::noteOn (1 + uniform (0, 15), note, (juce::uint8) uniform (1, 127)), position);
            else if (kind < 29)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), position); // often for keys not held
            else
                midi.addEvent (juce::MidiMessage::allNotesOff (1), position);
        }

        // Both lists are cleared together because a segment refers to its sub-block by index.
        // Clearing one alone would leave the indices pointing at the wrong entries.
        h.segments.clear();
        h.subBlocks.clear();
        h.processBlock (blockSize, midi);
        expectedPosition += blockSize;

        // Segments tile each sub-block in order, none negative, each seeing its own first sample.
        std::vector<int> reached (h.subBlocks.size(), 0);
        for (const auto& s : h.segments)
        {
            ASSERT_GE (s.length, 0) << "block " << block;
            const auto& sub = h.subBlocks[static_cast<std::size_t> (s.subBlock)];
            int& r = reached[static_cast<std::size_t> (s.subBlock)];
            // The running length must equal the segment's offset, which rules out gaps and
            // overlaps. In a block of 600 the second sub-block starts at 512, so its first segment
            // must start there, and after 30 samples the next one at 542.
            ASSERT_EQ (s.start, sub.start + r) << "block " << block;
            // expectedPosition already includes this block, so the block's size is taken off again
            // to get the position of its first sample.
            ASSERT_EQ (s.position, expectedPosition - blockSize + s.start) << "block " << block;
            r += s.length;
        }
        // Catches a sub-block that is cut short at its end, which the start checks above cannot
        // see.
        for (std::size_t i = 0; i < h.subBlocks.size(); ++i)
            ASSERT_EQ (reached[i], h.subBlocks[i].length) << "block " << block;
        ASSERT_EQ (h.position, expectedPosition);

        // Every voice in exactly one pool; the held map in key order.
        std::map<const ToneBase*, int> seen;
        for (const auto& held : h.allocator.getHeldVoices())
            ++seen[held.voice];
        for (const auto* pool : { &h.allocator.getFreeVoices(), &h.allocator.getReleasingVoices(), &h.allocator.getFadingVoices() })
            for (std::size_t i = 0; i < pool->size(); ++i)
                ++seen[(*pool)[i]];
        // Sixteen different voices mean that none was lost. The count of 1 for each then means
        // that none sits in two pools or twice in one.
        ASSERT_EQ (seen.size(), static_cast<std::size_t> (voiceCount)) << "block " << block;
        for (const auto& [voice, count] : seen)
            ASSERT_EQ (count, 1) << "block " << block;
        const auto& held = h.allocator.getHeldVoices();
        // Equal neighbours are allowed because one note can hold several voices.
        for (std::size_t i = 1; i < held.size(); ++i)
            ASSERT_LE (held[i - 1].note, held[i].note);
        for (const auto& hv : held)
            ASSERT_GE (hv.note, 0);

        // Queued positions never go negative.
        const auto& queue = h.allocator.getNoteQueue();
        // What is left in the queue has been moved to count from the start of the next block. A
        // negative position here would ask for a split before that block begins.
        for (std::size_t i = 0; i < queue.size(); ++i)
            ASSERT_GE (queue[i].position, 0);
        // Counts blocks that leave events behind, not the events themselves.
        blocksWithCarry += queue.empty() ? 0 : 1;

        for (const auto& t : h.texts)
        {
            refusedCount += t == unable ? 1 : 0;
            fadedCount += t == faded ? 1 : 0;
            cutCount += t == cut ? 1 : 0;
        }
        h.texts.clear();
    }

    // The run reached the interesting paths.
    EXPECT_GT (blocksWithCarry, 100);
    EXPECT_GT (refusedCount, 10);
    EXPECT_GT (fadedCount, 10);
    EXPECT_GT (cutCount, 10);
}
//==============================================================================
// The processor layer: the hooks per segment, the output, the song position and the status texts.

// Fills the hooks as the synth does, with every voice writing 1.0 into both channels.
class NotesProcessor : public vn::AudioProcessorNotesBase
{
public:
    NotesProcessor (vn::test::CallLog& l, int voiceCount) : log (l)
    {
        for (int i = 0; i < voiceCount; ++i)
        {
            voices.push_back (std::make_unique<FakeTone> (this, i, voiceLog));
            addFreeVoice (voices.back().get());
        }
    }

    // The voices were created with this object as their parent, so they are removed while it is
    // still whole, before its members and base class are destroyed.
    ~NotesProcessor() override { voices.clear(); }

    void updateModulation (int numSamples) override
    {
        log.add ("mod " + std::to_string (numSamples) + " @" + std::to_string (samplePosition()));
    }

    // The first voice of a segment overwrites what the buffer holds and later ones add to it, so a
    // sample ends up equal to the number of voices that played. This class only sets the flag to
    // true, so the base class has to clear it between segments for the next overwrite to work.
    void renderVoice (ToneBase& voice, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override
    {
        voice.renderBlock (numSamples);
        log.add ("voice " + std::to_string (static_cast<FakeTone&> (voice).id) + " " + std::to_string (startSample) + "+"
                 + std::to_string (numSamples));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = startSample; i < startSample + numSamples; ++i)
                buffer.setSample (ch, i, (segmentHasOutput ? buffer.getSample (ch, i) : 0.0f) + 1.0f);
        segmentHasOutput = true;
    }

    // Runs after the voices. If none of them wrote anything, the segment still holds what the
    // caller left in the buffer, so it is cleared in every channel.
    void renderMaster (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int startSample, int numSamples) override
    {
        log.add (std::string ("master ") + (segmentHasOutput ? "" : "clear ") + std::to_string (startSample) + "+"
                 + std::to_string (numSamples));
        if (! segmentHasOutput)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.clear (ch, startSample, numSamples);
    }

    // Rounding removes the small error of going from samples to seconds and back. The result is a
    // sample count only at a rate of 44100; another rate would shift every @ number in the log.
    int samplePosition() const { return juce::roundToInt (math->getTimeInSeconds() * 44100.0); }

    vn::test::CallLog& log;
    std::vector<std::string> voiceLog;
    std::vector<std::unique_ptr<FakeTone>> voices;
};

TEST (NotesProcessor, RendersSegmentsThroughTheHooksAndPostsStatusTexts)
{
    // Set up before the processor and kept to the end of the test, so JUCE's message system exists
    // for as long as they do.
    juce::ScopedJuceInitialiser_GUI gui;
    vn::test::CallLog log;
    NotesProcessor processor (log, 2);
    // One voice may be held, so the second note must be refused, although a second voice is free.
    processor.setPolyphony (1);
    processor.setVoicePoolSize (2);
    vn::test::EventRecorder recorder (processor.dispatcher, log);
    recorder.listen (vn::stringEventType, vn::eventids::statusText);

    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    buffer.setSample (0, 0, 5.0f); // the render path writes every sample
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 600);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 700);
    processor.processBlock (buffer, midi);

    // The block splits at 512 and at both events: 600 - 512 = 88, 700 - 600 = 100 and 1024 - 700 =
    // 324. The refusal is reported between the two last segments, at the sample where it happens.
    // Voice 1 plays because it was added last.
    EXPECT_EQ (log.take(), (std::vector<std::string> {
                               "mod 512 @0", "master clear 0+512",
                               "mod 88 @512", "master clear 512+88",
                               "mod 100 @600", "voice 1 600+100", "master 600+100",
                               "event 1 \"Unable to play note. Maximum polyphony has been reached.\"",
                               "mod 324 @700", "voice 1 700+324", "master 700+324" }));
    EXPECT_EQ (processor.samplePosition(), 1024);
    // The 5.0 put there beforehand is gone, since a segment without voices is cleared. Samples 599
    // and 600 then show that the note begins on its exact sample.
    EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 599), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 600), 1.0f);
    EXPECT_EQ (buffer.getSample (1, 1023), 1.0f);

    // A play-mode change releases the held voice at the start of the next block.
    processor.setPlayMode (vn::VoiceAllocator::mono);
    // Drops the note-on from the first block, so that only the release remains to compare.
    processor.voiceLog.clear();
    juce::MidiBuffer none;
    juce::AudioBuffer<float> small (2, 16);
    processor.processBlock (small, none);
    EXPECT_EQ (processor.voiceLog, (std::vector<std::string> { "v1 all" }));
    EXPECT_EQ (processor.getVoiceAllocator().getPlayMode(), vn::VoiceAllocator::mono);
    // The voice is released but not finished: its countdown is far longer than this one block, so
    // it stays in the releasing pool.
    EXPECT_EQ (Harness::ids (processor.getVoiceAllocator().getReleasingVoices()), "1");
}
} // namespace
