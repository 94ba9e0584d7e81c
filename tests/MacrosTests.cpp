/*
 * Checks, with GoogleTest, how four macros with eight slots each move other parameters of a
 * synthesizer. A test sets knobs through the host's parameter calls and posts assignment events,
 * then reads back the parameter, its stored base, its realtime offset and what a listener was
 * told. The law behind most numbers is base plus the sum of (2 x Value - 1) x (2 x Factor - 1),
 * clamped to 0..1 for the host. The wheel and pressure go another way: they change an unclamped
 * offset on the port and leave the host value alone. Later tests save and reload this state, feed
 * in damaged records and run the audio, automation and message work on three threads.
 */
#include "synth/MacrosProcessor.h"

#include "core/AudioProcessorBase.h"
#include "core/Document.h"
#include "core/EventIds.h"
#include "core/HostParameterList.h"
#include "core/ProcessorParameters.h"
#include "support/AllocationCounterHooks.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using vn::MacrosProcessor;

/*  The processor's own parameter list (indices 0-452, the 36 macro parameters among them) on
    the real host interface, with the macros attached. The program starts with every macro
    slot empty.
*/
class MacrosHost : public vn::AudioProcessorBase
{
public:
    // The order matters: the port table is built from ports, so the parameters are registered
    // first, and the names and targets are emptied before applyProgram so that the load finds no
    // assignment. The modified flag is cleared last, so nothing done here counts as an edit.
    MacrosHost()
    {
        vn::ProcessorParameters::registerAll (*this);
        macros = new MacrosProcessor (this, MacrosProcessor::makePortTable (*ports));
        setMacrosProcessor (macros);
        for (int m = 0; m < 4; ++m)
        {
            getDocument().setMacroName (0, m, {});
            for (int s = 0; s < 8; ++s)
                getDocument().setMacroTarget (0, m, s, -1);
        }
        applyProgram (0, true);
        documentModified = false;
    }

    // Silences just the n samples from start on, as a block may arrive in several pieces and the
    // rest of the buffer belongs to the others.
    void renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int start, int n) override
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, start, n);
    }

    juce::AudioProcessorEditor* createEditor() override
    {
        return attachNewEditor (new vn::test::RecordingEditor (*this, editorLog));
    }

    // Gives the raw bytes of program 0 inside the document itself, not a copy. Writing through
    // this pointer changes what the next load of program 0 reads, which the damaged-record test
    // relies on.
    char* record() { return reinterpret_cast<char*> (getDocument().getProgram (0)); }

    // JUCE marks the index-based setParameter and getParameter as deprecated. The tests call them
    // on purpose, because this is the path on which a host moves a parameter by index.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    void set (int index, float v) { setParameter (index, v); }
    float get (int index) { return getParameter (index); }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    int valueIndex (int macro) const { return ports->macros[macro].value.parameterIndex; }
    // Both arguments count from zero, macro 0 to 3 and l 0 to 7. factorIndex (1, 3) is the Factor
    // that scales slot 11, the one slotOf (1, 3) names.
    int factorIndex (int macro, int l) const { return ports->macros[macro].factor[l].parameterIndex; }

    MacrosProcessor* macros = nullptr;
    vn::test::CallLog editorLog;
};

// What the host hears: every (index, value) the processor's listeners are told.
class HostListener : public juce::AudioProcessorListener
{
public:
    // Runs on whichever thread moved the parameter, so the list is guarded by a lock. The counter
    // is atomic and can be read without it.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const juce::ScopedLock sl (lock);
        changes.emplace_back (index, value);
        ++count;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // Hands over all changes so far and starts afresh, so a test calls it just before the step it
    // wants to observe. A moved-from vector has no specified content, hence the explicit clear.
    std::vector<std::pair<int, float>> take()
    {
        const juce::ScopedLock sl (lock);
        auto result = std::move (changes);
        changes.clear();
        return result;
    }

    std::atomic<int> count { 0 };

private:
    juce::CriticalSection lock;
    std::vector<std::pair<int, float>> changes;
};

// An unknown name is reported as a failure but does not stop the test, so the negative index is
// still returned to the caller.
int indexOf (const char* name)
{
    const int i = vn::HostParameterList::indexOf (name);
    EXPECT_GE (i, 0) << name;
    return i;
}

// Slots are numbered through all macros: (0, 5) gives 5, (1, 3) gives 11 and (3, 7) gives 31, the
// last one.
constexpr int slotOf (int macro, int position) { return 8 * macro + position; }

// The macros' own arithmetic: a slot's share and the clamped result.
float share (float v, float f) { return (2.0f * v - 1.0f) * (2.0f * f - 1.0f); }
// Applied to the finished sum and not to single shares: 0.4 + 1 gives 1, and -0.7 + 0.5 gives 0.
float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Starts each test with a fresh host whose macros are neutral. A Value of 0.5 makes every share
// zero, so an assignment alone moves nothing until a test turns a Value.
class Macros : public ::testing::Test
{
protected:
    Macros()
    {
        host = std::make_unique<MacrosHost>();
        host->addListener (&listener);
        // Every macro knob at its centre, every factor at full depth.
        for (int m = 0; m < 4; ++m)
        {
            host->set (host->valueIndex (m), 0.5f);
            for (int l = 0; l < 8; ++l)
                host->set (host->factorIndex (m, l), 1.0f);
        }
        listener.take();
    }

    // The listener is declared after the host and so is destroyed before it. It has to be taken
    // off here, while both still exist.
    ~Macros() override
    {
        if (host != nullptr)
            host->removeListener (&listener);
    }

    MacrosProcessor& macros() { return *host->macros; }
    vn::ControlBase& port (int index) { return *host->getPort (index); }

    // The event carries the slot first and the target's parameter index second. The tests read the
    // result straight after this call, so they depend on the event being handled before postEvent
    // returns.
    void assign (int slot, int target) { host->dispatcher->postEvent (vn::IntEvent (vn::eventids::macroTargetAssigned, slot, target), false); }
    void remove (int slot) { host->dispatcher->postEvent (vn::IntEvent (vn::eventids::macroTargetRemoved, slot, 0), false); }

    // Starts from NaN, which equals nothing, so a missing base also fails the comparison the
    // caller makes with the result.
    float base (int index)
    {
        float b = std::numeric_limits<float>::quiet_NaN();
        EXPECT_TRUE (macros().getBaseValue (index, b)) << "no base for " << index;
        return b;
    }

    // Last value the host was told for index, or NaN.
    float lastToldValue (int index)
    {
        // Empties the listener as a side effect, so a second call in a row gives NaN. Later
        // entries overwrite earlier ones, which leaves the most recent value for this index.
        float v = std::numeric_limits<float>::quiet_NaN();
        for (const auto& [i, x] : listener.take())
            if (i == index)
                v = x;
        return v;
    }

    // Looked up by name and without the host, so these can be initialised before the constructor
    // body creates it.
    const int cutoff = indexOf ("Cutoff 1");
    const int detune = indexOf ("OSC 1 Detune");
    const int volume = indexOf ("Master Volume");
    const int pan = indexOf ("OSC 2 Pan");

    std::unique_ptr<MacrosHost> host;
    HostListener listener;
};

TEST_F (Macros, TargetsAreContinuousStandardParametersOtherThanMacroControls)
{
    EXPECT_TRUE (macros().isAllowedTarget (cutoff));
    EXPECT_TRUE (macros().isAllowedTarget (volume));
    EXPECT_FALSE (macros().isAllowedTarget (-1));
    EXPECT_FALSE (macros().isAllowedTarget (-5));
    // Indices run from 0 to count - 1, so the count itself is the first one past the end.
    EXPECT_FALSE (macros().isAllowedTarget (host->getNumParameters()));
    EXPECT_FALSE (macros().isAllowedTarget (indexOf ("Quality")));              // stepped
    EXPECT_FALSE (macros().isAllowedTarget (1));                                // placeholder
    EXPECT_FALSE (macros().isAllowedTarget (indexOf ("EG 1 -> Global Pitch"))); // modulation amount
    // Covers all 36 macro controls, four Values and 4 x 8 Factors. Refusing them keeps one macro
    // from driving another, or itself.
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_FALSE (macros().isAllowedTarget (host->valueIndex (m)));
        for (int l = 0; l < 8; ++l)
            EXPECT_FALSE (macros().isAllowedTarget (host->factorIndex (m, l)));
    }
}

// Runs the whole law on one slot, row by row. For the first row, (2 x 0.75 - 1) x (2 x 1 - 1) is
// 0.5, and 0.4 + 0.5 gives 0.9.
TEST_F (Macros, ContributionLaw)
{
    struct Row
    {
        float value, factor, base, expected;
    };
    const Row rows[] = {
        { 0.75f, 1.0f, 0.4f, 0.9f },   // +0.5
        { 1.0f, 1.0f, 0.4f, 1.0f },    // +1, clamped from 1.4
        { 0.0f, 1.0f, 0.4f, 0.0f },    // -1, clamped from -0.6
        { 0.25f, 1.0f, 0.6f, 0.1f },   // -0.5
        { 0.5f, 0.1f, 0.4f, 0.4f },    // Value 0.5 contributes nothing
        { 1.0f, 0.5f, 0.4f, 0.4f },    // Factor 0.5 contributes nothing
        { 0.6f, 0.0f, 0.4f, 0.2f },    // Factor 0 reverses: -0.2
        { 0.4f, 0.0f, 0.4f, 0.6f },    // and the other way: +0.2
        { 0.0f, 0.0f, 0.3f, 1.0f },    // Value 0 with Factor 0: +1
        { 0.25f, 0.75f, 0.5f, 0.25f }, // (-0.5)(0.5)
    };
    const int v1 = host->valueIndex (0);
    const int f1 = host->factorIndex (0, 0);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (testing::Message() << "V " << r.value << " F " << r.factor << " base " << r.base);
        // Each row has to begin without traces of the one before. Centring the Value and emptying
        // the slot make cutoff an ordinary parameter, so the next set becomes its base unchanged.
        // The Factor is set while the Value is still centred, so it moves nothing, and the
        // listener is emptied so that only the Value move is heard.
        host->set (v1, 0.5f);
        remove (0);
        host->set (cutoff, r.base);
        assign (0, cutoff);
        EXPECT_FLOAT_EQ (base (cutoff), r.base);
        host->set (f1, r.factor);
        listener.take();
        host->set (v1, r.value);

        // The sum is computed here with the same float steps as the processor, which allows an
        // exact comparison below. The figure in the table is written by hand and is only near
        // enough, so it gets the tolerant one.
        const float expected = clamp01 (r.base + share (r.value, r.factor));
        EXPECT_FLOAT_EQ (expected, r.expected);
        EXPECT_EQ (host->get (cutoff), expected);
        // Rows whose result equals the base are left out, since no change needs to be told and
        // lastToldValue may then give NaN.
        if (expected != r.base)
            EXPECT_EQ (lastToldValue (cutoff), expected) << "the host is told the new value";
        EXPECT_EQ (base (cutoff), r.base) << "a macro move leaves the base";
    }
}

// The shares are 0.2 x 1 = 0.2 and 0.8 x 0.5 = 0.4, so cutoff goes from 0.3 to 0.9. The inner
// brackets in the expected value are needed: float addition depends on its order, and the exact
// comparison holds for the shares summed first and the base added last.
TEST_F (Macros, ContributionsOfSlotsOnOneTargetAdd)
{
    host->set (cutoff, 0.3f);
    assign (slotOf (0, 0), cutoff);
    assign (slotOf (1, 3), cutoff);
    host->set (host->factorIndex (1, 3), 0.75f);
    host->set (host->valueIndex (0), 0.6f);  // +0.2
    host->set (host->valueIndex (1), 0.9f);  // +0.4
    EXPECT_EQ (host->get (cutoff), 0.3f + (share (0.6f, 1.0f) + share (0.9f, 0.75f)));

    // Removing one slot leaves the other's share.
    remove (slotOf (1, 3));
    EXPECT_EQ (host->get (cutoff), 0.3f + share (0.6f, 1.0f));

    // Two slots of one macro on one target count twice.
    assign (slotOf (0, 5), cutoff);
    // Slots 0 and 5 both belong to macro 1 and have full depth, so the result is 0.3 + 0.2 + 0.2 =
    // 0.7.
    EXPECT_EQ (host->get (cutoff), 0.3f + (share (0.6f, 1.0f) + share (0.6f, 1.0f)));
}

TEST_F (Macros, CentredValueKeepsEveryTargetAtItsBase)
{
    host->set (cutoff, 0.2f);
    host->set (detune, 0.7f);
    assign (slotOf (2, 0), cutoff);
    assign (slotOf (2, 1), detune);
    host->set (host->factorIndex (2, 0), 0.0f);
    host->set (host->factorIndex (2, 1), 0.9f);
    // Both targets run into a limit here: 0.2 - 0.6 is held at 0 and 0.7 + 0.48 at 1. Their exact
    // return below shows that the base is kept apart from the clamped value.
    host->set (host->valueIndex (2), 0.8f);
    EXPECT_NE (host->get (cutoff), 0.2f);
    host->set (host->valueIndex (2), 0.5f);
    EXPECT_EQ (host->get (cutoff), 0.2f);
    EXPECT_EQ (host->get (detune), 0.7f);
}

// Setting a held target by hand keeps the value as given and solves for the base: base = new value
// - sum of shares. With a share of 0.5, moving cutoff to 0.6 gives a base of 0.1.
TEST_F (Macros, UserMoveOfATargetShiftsItsBase)
{
    host->set (cutoff, 0.3f);
    assign (0, cutoff);
    EXPECT_EQ (host->get (cutoff), 0.3f);
    EXPECT_EQ (base (cutoff), 0.3f);

    host->set (host->factorIndex (0, 0), 0.75f);
    host->set (host->valueIndex (0), 1.0f);
    EXPECT_FLOAT_EQ (host->get (cutoff), 0.8f);

    listener.take();
    host->set (cutoff, 0.6f);  // the user (or the host) puts the target somewhere
    EXPECT_EQ (host->get (cutoff), 0.6f);
    EXPECT_FLOAT_EQ (base (cutoff), 0.1f);
    EXPECT_TRUE (std::isnan (lastToldValue (cutoff))) << "the macros do not answer a user move";

    // Centring the Value takes the share away, which makes the shifted base visible as the
    // parameter's own value.
    host->set (host->valueIndex (0), 0.5f);
    EXPECT_FLOAT_EQ (host->get (cutoff), 0.1f);
}

// The base may lie far outside 0..1 while slots hold the target. Here it reaches -1.2, stays there
// when one of the two slots goes, and is clamped into the parameter when the last one goes.
TEST_F (Macros, EmptyingTheLastSlotLeavesTheTargetAtItsBase)
{
    host->set (cutoff, 0.4f);
    assign (0, cutoff);
    assign (1, cutoff);
    host->set (host->valueIndex (0), 1.0f);  // 0.4 + 2, clamped
    EXPECT_EQ (host->get (cutoff), 1.0f);
    host->set (cutoff, 0.8f);  // base 0.8 - 2 = -1.2
    EXPECT_FLOAT_EQ (base (cutoff), -1.2f);

    remove (1);
    EXPECT_FLOAT_EQ (host->get (cutoff), clamp01 (-1.2f + 1.0f));
    remove (0);
    EXPECT_EQ (host->get (cutoff), 0.0f) << "the base, clamped";
    float b = 0.0f;
    EXPECT_FALSE (macros().getBaseValue (cutoff, b)) << "the base is forgotten";
    EXPECT_EQ (macros().getNumBaseValues(), 0);

    // The target is an ordinary parameter again.
    host->set (cutoff, 0.55f);
    host->set (host->valueIndex (0), 0.0f);
    EXPECT_EQ (host->get (cutoff), 0.55f);
}

// A controller adds (2 x Factor - 1) x its position, in 0..1, to the offset of each target of its
// macro. Unlike a Value it has no centre, so zero is its neutral position. The offset comes on top
// of the host value in read().
TEST_F (Macros, ModulationWheelAndPressureMoveOffsetsOnly)
{
    host->set (cutoff, 0.4f);
    host->set (detune, 0.5f);
    host->set (volume, 0.6f);
    host->set (pan, 0.3f);
    assign (slotOf (0, 2), cutoff);   // macro 1
    assign (slotOf (1, 0), detune);   // macro 2
    assign (slotOf (2, 0), volume);   // macro 3
    assign (slotOf (3, 7), pan);      // macro 4
    host->set (host->factorIndex (0, 2), 0.75f);
    host->set (host->factorIndex (1, 0), 0.0f);
    listener.take();

    // Factor 0.75 gives a depth of 0.5, so a full wheel adds 0.5 to cutoff.
    macros().setModWheel (1.0f, 17);
    EXPECT_EQ (port (cutoff).readOffset(), 0.5f);
    EXPECT_EQ (port (cutoff).read(), 0.4f + 0.5f);
    EXPECT_EQ (host->get (cutoff), 0.4f) << "the host parameter stays";
    EXPECT_EQ (port (detune).readOffset(), 0.0f) << "the wheel drives macro 1 only";

    macros().setChannelPressure (1.0f, 0);
    // Factor 0 gives a depth of -1, so full pressure takes detune's read() to -0.5. The range is
    // left to whoever reads the port.
    EXPECT_EQ (port (detune).readOffset(), -1.0f);
    EXPECT_EQ (port (detune).read(), 0.5f - 1.0f) << "no clamp";
    EXPECT_EQ (port (cutoff).readOffset(), 0.5f) << "pressure drives macro 2 only";
    for (int index : { volume, pan })
    {
        EXPECT_EQ (port (index).readOffset(), 0.0f) << "macros 3 and 4 ignore the controllers";
        EXPECT_EQ (port (index).read(), port (index).readValue());
    }
    EXPECT_TRUE (listener.take().empty()) << "controllers never reach the host";

    macros().setModWheel (0.0f, 0);
    macros().setChannelPressure (0.0f, 0);
    EXPECT_EQ (port (cutoff).readOffset(), 0.0f);
    EXPECT_EQ (port (cutoff).read(), 0.4f);
    EXPECT_EQ (port (detune).readOffset(), 0.0f);
    EXPECT_EQ (port (detune).read(), 0.5f);
}

TEST_F (Macros, ControllerCallsAllocateNothingAndTakeNoLock)
{
    const int spread[] = { cutoff, detune, volume, pan, indexOf ("Resonance 1"), indexOf ("OSC 3 Pitch"),
                           indexOf ("Cutoff 2"), indexOf ("OSC 1 Pan") };
    // Fills all slots of macros 1 and 2, the second in reverse order, so each of the eight targets
    // is held by both macros and every call has the most work to do.
    for (int l = 0; l < 8; ++l)
    {
        assign (slotOf (0, l), spread[l]);
        assign (slotOf (1, l), spread[7 - l]);
    }
    namespace counting = vn::test::allocations;
    for (bool insideHostBlock : { false, true })
    {
        SCOPED_TRACE (insideHostBlock ? "inside the host's block" : "bare");
        // The lock is taken, and its holder allocated, before the counters are reset. Neither may
        // show up in the counts of the controller calls.
        std::unique_ptr<juce::ScopedLock> block;
        if (insideHostBlock)
            block = std::make_unique<juce::ScopedLock> (host->getCallbackLock());
        counting::reset();
        {
            counting::CountingScope scope;
            for (int i = 0; i < 128; ++i)
            {
                macros().setModWheel (static_cast<float> (i) / 127.0f, i);
                macros().setChannelPressure (static_cast<float> (127 - i) / 127.0f, i);
            }
        }
        const auto c = counting::counts();
        EXPECT_EQ (c.allocations, 0) << counting::whereAllocated();
        EXPECT_EQ (c.locks, 0);
    }
    // The last pass had the wheel at 127/127 and the pressure at 0. Both Factors are at full
    // depth, so the offset is 1 + 0.
    EXPECT_EQ (port (cutoff).readOffset(), 1.0f + 0.0f);
}

// The offset is rebuilt from both stored controllers and not just replaced by the one that moved.
// If the wheel forgot the pressure, cutoff would end at 0.5 instead of 1.
TEST_F (Macros, WheelOnATargetOfMacros1And2UsesTheStoredPressure)
{
    host->set (cutoff, 0.2f);
    assign (slotOf (0, 0), cutoff);
    assign (slotOf (1, 0), cutoff);
    host->set (host->factorIndex (0, 0), 0.75f);
    macros().setChannelPressure (0.5f, 0);  // (2 x 1 - 1) x 0.5
    EXPECT_EQ (port (cutoff).readOffset(), 0.5f);
    macros().setModWheel (1.0f, 0);         // + (2 x 0.75 - 1) x 1
    EXPECT_EQ (port (cutoff).readOffset(), 0.5f + 0.5f);
    EXPECT_EQ (port (cutoff).read(), 0.2f + 1.0f);

    // A later host move of the target keeps the offset on top.
    host->set (cutoff, 0.3f);
    EXPECT_EQ (port (cutoff).read(), 0.3f + 1.0f);

    // A new assignment picks up the controllers' present values.
    assign (slotOf (0, 1), detune);
    EXPECT_EQ (port (detune).readOffset(), 1.0f);
}

TEST_F (Macros, ControllerCallsNeverWaitForTheLock)
{
    host->set (cutoff, 0.4f);
    assign (slotOf (0, 0), cutoff);
    host->set (host->factorIndex (0, 0), 0.75f);
    {
        // Another thread holds the lock: the wheel call returns at once and leaves its value for
        // the lock's holder.
        const juce::ScopedLock held (host->getCallbackLock());
        std::thread audio ([this] {
            macros().setModWheel (1.0f, 0);
            macros().setChannelPressure (0.25f, 0);
        });
        audio.join();
        EXPECT_EQ (port (cutoff).readOffset(), 0.0f);
        // JUCE's CriticalSection can be entered again by the thread that owns it, so the holder
        // may post this event. Handling it also applies the waiting values: cutoff gets 0.5 x 1
        // from the wheel and detune 1 x 0.25 from the pressure.
        assign (slotOf (1, 0), detune);  // any macro operation of the holder
        EXPECT_EQ (port (cutoff).readOffset(), 0.5f);
        EXPECT_EQ (port (detune).readOffset(), 0.25f);
    }
    EXPECT_EQ (macros().getModWheel(), 1.0f);
    EXPECT_EQ (macros().getChannelPressure(), 0.25f);
}

// A reset clears the slots, bases and offsets but posts no mark events. The controllers keep their
// positions, as they describe the player's hands and not the program.
TEST_F (Macros, ResetProgramEmptiesEverythingSilently)
{
    vn::test::CallLog log;
    vn::test::EventRecorder recorder (host->dispatcher, log);
    recorder.listen (vn::intEventType, vn::eventids::macroTargetMarked);
    recorder.listen (vn::intEventType, vn::eventids::macroTargetUnmarked);

    assign (slotOf (0, 0), cutoff);
    assign (slotOf (1, 4), detune);
    macros().setModWheel (1.0f, 0);
    macros().setChannelPressure (1.0f, 0);
    // Makes sure there is an offset to clear, or the zeros expected later would prove nothing. The
    // log is then emptied of the marks the two assignments caused.
    ASSERT_NE (port (cutoff).readOffset(), 0.0f);
    log.take();

    macros().resetProgram();
    for (int s = 0; s < MacrosProcessor::numSlots; ++s)
        EXPECT_EQ (macros().getTarget (s), -1);
    EXPECT_EQ (port (cutoff).readOffset(), 0.0f);
    EXPECT_EQ (port (cutoff).read(), port (cutoff).readValue());
    EXPECT_EQ (port (detune).readOffset(), 0.0f);
    EXPECT_EQ (macros().getNumBaseValues(), 0);
    EXPECT_TRUE (log.take().empty()) << "no 123 or 124";
    EXPECT_EQ (macros().getModWheel(), 1.0f) << "the controllers keep their values";
    EXPECT_EQ (macros().getChannelPressure(), 1.0f);
}

// Event 123 is posted as long as the changed macro still holds a target, and 124 once it holds
// none. Thus the first removal gives 123, since detune is left, and the second gives 124.
TEST_F (Macros, MarkEventsFollowEachChange)
{
    vn::test::CallLog log;
    vn::test::EventRecorder recorder (host->dispatcher, log);
    recorder.listen (vn::intEventType, vn::eventids::macroTargetMarked);
    recorder.listen (vn::intEventType, vn::eventids::macroTargetUnmarked);

    assign (slotOf (1, 2), cutoff);
    assign (slotOf (1, 3), detune);
    remove (slotOf (1, 2));
    remove (slotOf (1, 3));
    EXPECT_EQ (log.take(), (std::vector<std::string> { "event 123", "event 123", "event 123", "event 124" }));

    // The value carried is macro 2's Value index.
    int carried = -1;
    // The recorder's log shows only the event id, so a responder of its own is needed to see the
    // number carried inside.
    struct Capture : vn::EventResponder
    {
        int* out;
        void handleEvent (const vn::Event& e) override { *out = static_cast<const vn::IntEvent&> (e).value; }
    } capture;
    capture.out = &carried;
    capture.setDispatcher (host->dispatcher);
    capture.registerForEvent (vn::intEventType, vn::eventids::macroTargetMarked);
    assign (slotOf (1, 0), cutoff);
    EXPECT_EQ (carried, host->valueIndex (1));
}

TEST_F (Macros, LoadFromProgramRepublishesNamesAndEverySlot)
{
    vn::test::CallLog log;
    vn::test::EventRecorder recorder (host->dispatcher, log);
    for (int id = 8; id <= 11; ++id)
        recorder.listen (vn::stringEventType, id);
    for (int id : { 117, 118, 123, 124 })
        recorder.listen (vn::intEventType, id);

    // Written straight into the document, past the processor, so that only loadFromProgram can
    // bring them in. Macro 0 at position 3 is slot 3.
    host->getDocument().setMacroName (0, 2, "Bright");
    host->getDocument().setMacroTarget (0, 0, 3, cutoff);
    macros().loadFromProgram (host->record());

    std::map<int, int> counts;
    std::vector<std::string> names;
    for (const auto& e : log.take())
    {
        // Skips the six characters of "event " to reach the id. atoi stops at the first character
        // that is no digit, so a text following the id does no harm.
        const int id = std::atoi (e.c_str() + 6);
        ++counts[id];
        if (id >= 8 && id <= 11)
            names.push_back (e);
    }
    // One name event for each macro, with id 8 + macro. Each of the 32 slots gets one event 117,
    // one 118 and two marks, empty slots included, so a listener needs no earlier state to be
    // right afterwards.
    EXPECT_EQ (counts[8] + counts[9] + counts[10] + counts[11], 4);
    EXPECT_EQ (counts[117], 32);
    EXPECT_EQ (counts[118], 32);
    EXPECT_EQ (counts[123] + counts[124], 64);
    EXPECT_EQ (names, (std::vector<std::string> { "event 8 \"\"", "event 9 \"\"", "event 10 \"Bright\"", "event 11 \"\"" }));
    EXPECT_EQ (macros().getName (2), "Bright");
    EXPECT_EQ (macros().getTarget (3), cutoff);
}

TEST_F (Macros, NamesAreStoredAsWholeCharactersOfAtMost15Bytes)
{
    // Sixteen letters are one more than the record can hold. The processor keeps all of them, and
    // the cut to 15 comes only with storeToProgram.
    host->dispatcher->postEvent (vn::StringEvent (vn::eventids::macroNameChanged, "ABCDEFGHIJKLMNOP"), false);
    host->dispatcher->postEvent (vn::StringEvent (vn::eventids::macroNameChanged + 3, juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9")), false);
    EXPECT_EQ (macros().getName (0), "ABCDEFGHIJKLMNOP");
    macros().storeToProgram (host->record());
    EXPECT_EQ (host->getDocument().getMacroName (0, 0), "ABCDEFGHIJKLMNO");
    // Eight characters of two bytes each make 16 bytes. A cut after byte 15 would split the last
    // one, so seven characters, 14 bytes, are stored.
    EXPECT_EQ (host->getDocument().getMacroName (0, 3), juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"));
    // The byte after the longest name must stay zero, as it ends the first name within its field.
    EXPECT_EQ (host->record()[vn::Document::macroNamesOffset + 15], 0);
}

//==============================================================================
// The base-value round trip: a reloaded program sounds like the saved one, also when a target's
// base lies outside 0..1.

class MacroRoundTrip : public Macros
{
protected:
    // Macro 1 at full throw on cutoff (+1) and detune (-1, Factor 0), the user has put cutoff at
    // 0.3 (base -0.7) and detune at 0.6 (base 1.6); pan is held by macros 1 and 2 with a base
    // inside the range; the wheel is up.
    void makeState()
    {
        // These values are set before the assignments and become the first bases. Turning macro 1
        // fully up then takes cutoff to 1 and detune to 0, and the user's moves further down shift
        // both bases out of range: 0.3 - 1 = -0.7 and 0.6 + 1 = 1.6.
        host->set (cutoff, 0.4f);
        host->set (detune, 0.4f);
        host->set (pan, 0.25f);
        assign (slotOf (0, 0), cutoff);
        assign (slotOf (0, 1), detune);
        assign (slotOf (0, 2), pan);
        assign (slotOf (1, 5), pan);
        host->set (host->factorIndex (0, 1), 0.0f);
        host->set (host->factorIndex (0, 2), 0.6f);
        host->set (host->valueIndex (0), 1.0f);
        host->set (host->valueIndex (1), 0.55f);
        host->set (cutoff, 0.3f);
        host->set (detune, 0.6f);
        macros().setModWheel (1.0f, 0);
        expectState ("before saving");
    }

    // Checks the state and also moves macro 1 to see that the bases still work. It puts the Value
    // back at the end, so it can be called several times, but its moves do reach the listener.
    void expectState (const char* when)
    {
        SCOPED_TRACE (when);
        EXPECT_FLOAT_EQ (host->get (cutoff), 0.3f);
        EXPECT_FLOAT_EQ (host->get (detune), 0.6f);
        // Pan is held by two macros: 1 x 0.2 from the first and 0.1 x 1 from the second, which
        // makes 0.55.
        EXPECT_FLOAT_EQ (host->get (pan), 0.25f + (share (1.0f, 0.6f) + share (0.55f, 1.0f)));
        EXPECT_FLOAT_EQ (base (cutoff), -0.7f);
        EXPECT_FLOAT_EQ (base (detune), 1.6f);
        EXPECT_FLOAT_EQ (base (pan), 0.25f);
        EXPECT_FLOAT_EQ (port (cutoff).readOffset(), 1.0f);
        EXPECT_FLOAT_EQ (port (detune).readOffset(), -1.0f);

        // Later macro moves start from the same bases.
        host->set (host->valueIndex (0), 0.75f);
        // -0.7 + 0.5 is held at 0 and 1.6 - 0.5 at 1. Had a reload kept the heard values 0.3 and
        // 0.6 as bases, these would differ.
        EXPECT_FLOAT_EQ (host->get (cutoff), clamp01 (-0.7f + 0.5f));
        EXPECT_FLOAT_EQ (host->get (detune), clamp01 (1.6f - 0.5f));
        host->set (host->valueIndex (0), 1.0f);
        EXPECT_FLOAT_EQ (host->get (cutoff), 0.3f);
        EXPECT_FLOAT_EQ (host->get (detune), 0.6f);
    }
};

TEST_F (MacroRoundTrip, HostChunkIntoANewInstance)
{
    makeState();
    juce::MemoryBlock chunk;
    host->getStateInformation (chunk);
    // The host hears 0.3, but that value has lost the way back to -0.7. Storing the base lets a
    // load work out 0.3 again from the base and the shares.
    EXPECT_FLOAT_EQ (host->getDocument().getParameter (0, cutoff), -0.7f) << "the record keeps the base";

    host->removeListener (&listener);
    host = std::make_unique<MacrosHost>();
    host->addListener (&listener);
    // The wheel is moved while the new instance has no slot filled. The offsets checked afterwards
    // must therefore come from the load, which has to apply the present wheel to the targets it
    // brings in.
    host->macros->setModWheel (1.0f, 0);
    host->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    expectState ("in the new instance");
}

TEST_F (MacroRoundTrip, ProgramReloadAndEditorOpen)
{
    makeState();
    // Writes the live state into the record and applies it again in the same instance. Bases that
    // were in use before the load must give the same sound after it.
    host->storeParameters();
    host->setCurrentProgram (0);
    expectState ("after the program is stored and applied again");

    juce::ScopedJuceInitialiser_GUI gui;
    vn::test::CallLog log;
    vn::test::EventRecorder recorder (host->dispatcher, log);
    recorder.listen (vn::intEventType, vn::eventids::macroTargetAssigned);
    const bool modified = host->documentModified.load();
    {
        // Emptied just before the opening and read before expectState runs, because that function
        // moves the three targets itself.
        listener.take();
        std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (log.take().size(), 32u) << "the editor is told every slot";
        for (const auto& [index, value] : listener.take())
            EXPECT_TRUE (index != cutoff && index != detune && index != pan)
                << "opening the editor moved " << index << " to " << value;
        expectState ("with the editor open");
    }
    EXPECT_EQ (host->documentModified.load(), modified);
    {
        // The first editor is gone by now, as its block has ended. A second opening would show any
        // drift that one store and reload adds to the bases.
        std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditor());
        expectState ("after a second opening");
    }
}

//==============================================================================

TEST_F (Macros, HostileProgramRecordGivesEmptySlots)
{
    struct Bad
    {
        int slot;
        int target;
    };
    // The parameters end at 452, so 453 is the first index past them. The two extreme ints would
    // break a range check that does arithmetic on the index first.
    const Bad bad[] = {
        { 0, -5 }, { 1, 2733 }, { 2, 453 }, { 3, INT_MAX }, { 4, INT_MIN }, { 5, 0 } /* Quality, stepped */,
        { 6, 1 } /* placeholder */, { 7, 113 } /* modulation amount */, { 8, -2 }, { 12, 123456789 },
        { 30, 392 } /* Macro1 Value */, { 31, 427 } /* Macro4 Factor8 */,
    };
    // Has to come before the damage below, since it writes the record and would overwrite it.
    host->storeParameters();  // the record holds the present values: every macro centred
    auto* table = host->record() + vn::Document::macroTargetsOffset;
    // The table holds four bytes for each slot. It is reached through a char pointer, so memcpy is
    // used instead of an int pointer, which could break the alignment and aliasing rules.
    for (const auto& b : bad)
        std::memcpy (table + 4 * b.slot, &b.target, 4);
    // Two good slots, their cells damaged: not a number and a huge base.
    const int good1 = 20;
    const int good2 = 21;
    std::int32_t t1 = cutoff;
    std::int32_t t2 = detune;
    std::memcpy (table + 4 * good1, &t1, 4);
    std::memcpy (table + 4 * good2, &t2, 4);
    // A good target with a bad value keeps its slot. NaN becomes a base of 0, and the huge number
    // still ends at the upper limit of the parameter.
    host->getDocument().setParameter (0, cutoff, std::numeric_limits<float>::quiet_NaN());
    host->getDocument().setParameter (0, detune, 1.0e30f);
    // Names without a terminating zero.
    std::memset (host->record() + vn::Document::macroNamesOffset, 'x', 4 * vn::Document::macroNameSize);

    // What the editor would be told for each slot.
    struct Capture : vn::EventResponder
    {
        std::vector<int> targets;
        void handleEvent (const vn::Event& e) override { targets.push_back (static_cast<const vn::IntEvent&> (e).value2); }
    } capture;
    capture.setDispatcher (host->dispatcher);
    capture.registerForEvent (vn::intEventType, vn::eventids::macroTargetAssigned);

    host->setCurrentProgram (0);

    for (int s = 0; s < 32; ++s)
        EXPECT_EQ (macros().getTarget (s), s == good1 ? cutoff : (s == good2 ? detune : -1)) << "slot " << s;
    EXPECT_EQ (macros().getName (0), "xxxxxxxxxxxxxxxx");
    EXPECT_EQ (base (cutoff), 0.0f);
    EXPECT_EQ (host->get (cutoff), 0.0f);
    EXPECT_EQ (host->get (detune), 1.0f);
    ASSERT_EQ (capture.targets.size(), 32u);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ (capture.targets[static_cast<size_t> (s)], s == good1 ? cutoff : (s == good2 ? detune : -1)) << "slot " << s;
    capture.targets.clear();

    // The same refusals on the event path; bad slots are ignored.
    const int snapshot20 = macros().getTarget (good1);
    // 32 is the first slot past the end. The larger values would overflow an int if the slot were
    // multiplied before being checked, as 4 x (1 << 30) does.
    for (int slot : { -1, 32, 1 << 30, INT_MIN, INT_MAX })
    {
        assign (slot, volume);
        remove (slot);
    }
    for (int t : { -7, 2733, INT_MAX, host->valueIndex (1), host->factorIndex (2, 3) })
    {
        // Slot 9 is empty at this point, so a refused assignment must leave it at -1.
        assign (9, t);
        EXPECT_EQ (macros().getTarget (9), -1) << t;
    }
    EXPECT_EQ (macros().getTarget (good1), snapshot20);
    for (int s = 0; s < 32; ++s)
        if (s != good1 && s != good2)
            EXPECT_EQ (macros().getTarget (s), -1);

    // Stored back, the damaged slots are empty.
    macros().storeToProgram (host->record());
    // Splits the slot number the way slotOf joined it: slot 12 is macro 1, position 4.
    for (const auto& b : bad)
        EXPECT_EQ (host->getDocument().getMacroTarget (0, b.slot / 8, b.slot % 8), -1);
}

TEST_F (Macros, AMacroNeverDrivesAnotherMacro)
{
    assign (slotOf (0, 0), host->valueIndex (1));
    // The target here is macro 1's own Factor for slot 1, so a slot that fed back into itself
    // would be the result if this were accepted.
    assign (slotOf (0, 1), host->factorIndex (0, 1));
    EXPECT_EQ (macros().getTarget (0), -1);
    EXPECT_EQ (macros().getTarget (1), -1);
    host->set (host->valueIndex (0), 0.9f);
    EXPECT_EQ (host->get (host->valueIndex (1)), 0.5f);
    EXPECT_EQ (host->get (host->factorIndex (0, 1)), 1.0f);
}

//==============================================================================
// Host automation, the editor's macro edits and the modulation wheel at once: one lock order,
// so nothing waits for ever. Also run under ThreadSanitizer.

TEST (MacrosThreads, AutomationEditsAndWheelTogetherNeverDeadlock)
{
    juce::ScopedJuceInitialiser_GUI gui;  // this thread is the message thread
    auto host = std::make_unique<MacrosHost>();
    HostListener listener;
    host->addListener (&listener);

    const int cutoff = indexOf ("Cutoff 1");
    const int detune = indexOf ("OSC 1 Detune");
    const int volume = indexOf ("Master Volume");
    const int targets[] = { cutoff, detune, volume, indexOf ("OSC 2 Pan"), indexOf ("Resonance 1") };
    const int macro1 = host->valueIndex (0);

    // MIDI learn binds controller 20 to Macro1 Value, so the audio thread also moves a macro
    // (and through it the targets) from inside its block.
    host->dispatcher->postEvent (vn::MidiLearnEvent (vn::eventids::midiLearnRequest, nullptr, -1, -1, macro1, false), false);
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 0);
        host->processBlock (buffer, midi);
    }
    host->dispatcher->postEvent (vn::ActionEvent (vn::eventids::midiLearnModeOff), false);
    // Five targets for eight slots, so slots 5 to 7 repeat the first three. Some targets are thus
    // held twice from the start.
    for (int s = 0; s < 8; ++s)
        host->dispatcher->postEvent (vn::IntEvent (117, s, targets[s % 5]), false);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> automations { 0 };

    auto audio = std::async (std::launch::async, [&] {
        juce::AudioBuffer<float> buffer (2, 64);
        int i = 0;
        // Runs on after stop until 500 blocks are done, so the minimum checked at the end does not
        // depend on how the threads are scheduled.
        while (! stop.load() || i < 500)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, i % 128), 3);
            auto block = [&] {
                host->macros->setModWheel (static_cast<float> (i % 128) / 127.0f, 0);
                host->macros->setChannelPressure (static_cast<float> ((i * 7) % 128) / 127.0f, 10);
                host->processBlock (buffer, midi);
            };
            // Mostly as the plug-in wrapper does, the callback lock for the whole block; now
            // and then a bare block, whose controller calls meet the lock held elsewhere.
            if (i % 4 != 3)
            {
                const juce::ScopedLock sl (host->getCallbackLock());
                block();
            }
            else
                block();
            ++blocks;
            ++i;
        }
    });

    auto automation = std::async (std::launch::async, [&] {
        // A fixed seed repeats the same values in each run. The interleaving of the threads still
        // differs.
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        int i = 0;
        while (! stop.load() || i < 2000)
        {
            // Takes turns between a direct move of a target, a Value, a Factor and macro 1's
            // Value, the last of which the audio thread moves as well through its controller.
            switch (i % 4)
            {
                case 0: host->set (targets[i % 5], u (rng)); break;
                case 1: host->set (host->valueIndex ((i / 4) % 4), u (rng)); break;
                case 2: host->set (host->factorIndex ((i / 4) % 4, i % 8), u (rng)); break;
                default: host->set (macro1, u (rng)); break;
            }
            ++automations;
            ++i;
        }
    });

    // The message thread: the editor's assignments, removals and names, and editor openings
    // (which store and reload the macro state).
    std::mt19937 rng (11);
    // One step in three empties a slot and the others fill one, so assignments outnumber removals
    // two to one and the macros stay busy.
    for (int i = 0; i < 3000; ++i)
    {
        const int slot = static_cast<int> (rng() % 32);
        if (i % 3 == 0)
            host->dispatcher->postEvent (vn::IntEvent (vn::eventids::macroTargetRemoved, slot, 0), false);
        else
            host->dispatcher->postEvent (vn::IntEvent (vn::eventids::macroTargetAssigned, slot, targets[rng() % 5]), false);
        if (i % 200 == 0)
            host->dispatcher->postEvent (vn::StringEvent (vn::eventids::macroNameChanged + (i / 200) % 4, "Macro " + juce::String (i)), false);
        // The editor lives for this one statement, so each of the six rounds both opens and closes
        // it while the other threads run.
        if (i % 500 == 0)
            std::unique_ptr<juce::AudioProcessorEditor> editor (host->createEditor());
    }
    stop = true;

    const auto limit = std::chrono::seconds (120);
    if (audio.wait_for (limit) != std::future_status::ready || automation.wait_for (limit) != std::future_status::ready)
    {
        // The process is ended by force because a future from std::async waits in its destructor,
        // which would hang on a stuck thread. _Exit runs no destructors and need not write out
        // buffered output, so the streams are flushed first.
        ADD_FAILURE() << "deadlock: blocks " << blocks.load() << ", automations " << automations.load();
        std::fflush (nullptr);
        std::_Exit (1);
    }
    EXPECT_GE (blocks.load(), 500);
    EXPECT_GE (automations.load(), 2000);
    EXPECT_GT (listener.count.load(), 0);

    // Still consistent: every held target has a base and only those.
    int held = 0;
    std::map<int, bool> seen;
    for (int s = 0; s < 32; ++s)
        if (const int t = host->macros->getTarget (s); t != -1 && ! seen[t])
        {
            seen[t] = true;
            ++held;
            float b = 0.0f;
            EXPECT_TRUE (host->macros->getBaseValue (t, b));
        }
    EXPECT_EQ (host->macros->getNumBaseValues(), held);
    // The listener was declared after the host and is destroyed first, so it must be taken off
    // before the scope ends.
    host->removeListener (&listener);
}
} // namespace
