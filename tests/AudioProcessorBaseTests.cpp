// The processor's host interface: parameter application by kind, programs, the state chunk,
// sub-blocks, the editor's parameter ring and the dialog forwarders.
#include "plugin/AudioProcessor.h"
#include "core/Document.h"
#include "core/DocumentConverter.h"
#include "core/EventIds.h"
#include "support/ProcessorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

// The tests call JUCE's index-based parameter functions, which are marked deprecated. The matching
// macro at the end of the file restores the warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using vn::test::CallLog;
using vn::test::EventRecorder;
using vn::test::TestProcessor;
using Log = std::vector<std::string>;

// A processor with an open recording editor and a recorder for event 7.
class ProcessorWithEditor : public ::testing::Test
{
protected:
    // The recorder listens on the processor's dispatcher, so the processor has to come first. The
    // log is emptied last because opening the editor pushes the parameters into its ring, and a
    // test should see only its own entries.
    void SetUp() override
    {
        processor = std::make_unique<TestProcessor> (log);
        recorder = std::make_unique<EventRecorder> (processor->dispatcher, log);
        recorder->listen (vn::actionEventType, vn::eventids::documentModified);
        editor.reset (processor->createEditor());
        ASSERT_NE (editor, nullptr);
        log.take();
    }

    // JUCE requires an editor to be deleted before its processor, so this order must stay.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // Members are destroyed in reverse order: JUCE's GUI set-up and the log come first here so
    // that they outlive the processor, recorder and editor that use them.
    juce::ScopedJuceInitialiser_GUI gui;
    CallLog log;
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<EventRecorder> recorder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Only forced alters the call, by passing true for the force argument. The other two both pass
// false and say whether the row's value differs from the one already stored.
enum class Change
{
    changed,
    unchanged,
    forced
};

// One row: the parameter index, the value it is given beforehand, the value under test and the
// exact log that must follow. An empty log means that the call had no visible effect.
struct ApplyCase
{
    const char* what;
    int index;
    float initial;
    Change change;
    float value;
    Log expected;
};

// Per kind x {changed, unchanged, forced}: which hooks run in which order, what reaches the
// editor's ring and whether event 7 is posted. Event 7 is armed (the flag clear) for each row.
TEST_F (ProcessorWithEditor, ApplyParameterByKind)
{
    // Index 0 has three steps, so 0.5 is step 1 and 0.2 stays on step 0. The third number of
    // hook.stepped is the step before, or -1 when forced, so a hook can tell the two apart.
    // macros.valueChanging still reports the old value and so has to run before the new one is
    // stored. A modulation amount reaches its hook only, with the force flag as last number, and a
    // placeholder just stores its value.
    const ApplyCase cases[] = {
        { "stepped standard, new step", 0, 0.0f, Change::changed, 0.5f,
          { "hook.stepped(0,1,0)", "macros.stepped(0,1)", "ring.int(0,1)", "event 7" } },
        { "stepped standard, same step", 0, 0.0f, Change::unchanged, 0.2f, {} },
        { "stepped standard, forced", 0, 0.0f, Change::forced, 0.0f,
          { "hook.stepped(0,0,-1)", "macros.stepped(0,0)", "ring.int(0,0)", "event 7" } },
        { "continuous standard, new value", 1, 0.25f, Change::changed, 0.5f,
          { "macros.valueChanging(1,0.5,was 0.25)", "hook.continuous(1,0.5)", "macros.continuous(1,0.5)",
            "ring.value(1,0.5)", "event 7" } },
        { "continuous standard, same value", 1, 0.25f, Change::unchanged, 0.25f, {} },
        { "continuous standard, forced", 1, 0.25f, Change::forced, 0.25f,
          { "macros.valueChanging(1,0.25,was 0.25)", "hook.continuous(1,0.25)", "macros.continuous(1,0.25)",
            "ring.value(1,0.25)", "event 7" } },
        { "stepped wave shape, new step", 2, 0.0f, Change::changed, 0.5f, { "wave.waveChanged(2)", "ring.int(2,2)", "event 7" } },
        { "stepped wave shape, same step", 2, 0.5f, Change::unchanged, 0.6f, {} },
        { "stepped wave shape, forced", 2, 0.5f, Change::forced, 0.5f, { "wave.waveChanged(2)", "ring.int(2,2)", "event 7" } },
        { "continuous wave shape, new value", 3, 0.25f, Change::changed, 0.75f,
          { "wave.waveChanged(3)", "ring.value(3,0.75)", "event 7" } },
        { "continuous wave shape, same value", 3, 0.25f, Change::unchanged, 0.25f, {} },
        { "continuous wave shape, forced", 3, 0.25f, Change::forced, 0.25f,
          { "wave.waveChanged(3)", "ring.value(3,0.25)", "event 7" } },
        { "modulation amount, new value", 4, 0.25f, Change::changed, 0.5f, { "hook.amount(4,0.5,0)" } },
        { "modulation amount, same value", 4, 0.25f, Change::unchanged, 0.25f, {} },
        { "modulation amount, forced", 4, 0.25f, Change::forced, 0.25f, { "hook.amount(4,0.25,1)" } },
        { "placeholder, new value", 5, 0.25f, Change::changed, 0.5f, {} },
        { "placeholder, same value", 5, 0.25f, Change::unchanged, 0.25f, {} },
        { "placeholder, forced", 5, 0.25f, Change::forced, 0.25f, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Earlier rows leave their value in the port, so each row sets its own starting value
        // first. That may raise the modified flag and write log entries, hence the two lines after
        // it.
        processor->applyParameter (c.index, c.initial, false);
        processor->documentModified = false;
        log.take();

        processor->applyParameter (c.index, c.value, c.change == Change::forced);
        // The whole list is compared, so a wrong order or one extra entry fails as well as a
        // missing one.
        EXPECT_EQ (log.take(), c.expected);

        const auto* port = processor->getPort (c.index);
        // A stepped port reads back the value of its step, not the value passed in: 0.45 on five
        // steps would read 0.4. The expected number therefore goes through the same two
        // conversions.
        if (port->steps > 0)
            EXPECT_EQ (processor->getParameter (c.index), vn::valueFromStepIndex (vn::stepIndexFromValue (c.value, port->steps), port->steps));
        else if (c.change != Change::unchanged)
            EXPECT_EQ (processor->getParameter (c.index), c.value);
        // Continuous ports keep value + offset as their effective value; stepped ones only the step.
        if (port->steps == 0)
            EXPECT_EQ (port->read(), port->readValue() + port->readOffset());
    }
}

TEST_F (ProcessorWithEditor, DocumentModifiedIsPostedOnceUntilTheNextProgram)
{
    // The flag works as a latch: the first change finds it clear, sets it and posts event 7, and
    // later changes find it set and stay silent.
    processor->documentModified = false;
    processor->applyParameter (1, 0.1f, false);
    processor->applyParameter (1, 0.2f, false);
    processor->applyParameter (0, 1.0f, false);
    auto entries = log.take();
    EXPECT_EQ (std::count (entries.begin(), entries.end(), "event 7"), 1);
    EXPECT_TRUE (processor->documentModified.load());

    // Applying a program clears the latch at its end, so the next edit is announced again.
    processor->applyProgram (0, false);
    EXPECT_FALSE (processor->documentModified.load());
    // Drops what applying the program logged, so that the count below covers the two edits alone.
    log.take();
    processor->applyParameter (1, 0.9f, false);
    processor->applyParameter (1, 0.8f, false);
    entries = log.take();
    EXPECT_EQ (std::count (entries.begin(), entries.end(), "event 7"), 1);
}

TEST_F (ProcessorWithEditor, ValuesAreClampedAndNonFiniteValuesBecomeZero)
{
    // An infinity becomes 0, not the nearer limit 1, so the test for finite values has to come
    // before the clamp; clamping first would turn +infinity into 1.
    const struct
    {
        float in;
        float stored;
    } cases[] = {
        { -0.5f, 0.0f },
        { 1.5f, 1.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& c : cases)
    {
        // Starting from 0.5 makes sure that a stored 0 or 1 comes from the input under test and
        // not from the row before.
        processor->applyParameter (1, 0.5f, false);
        processor->applyParameter (1, c.in, false);
        EXPECT_EQ (processor->getParameter (1), c.stored) << c.in;
        processor->applyParameter (0, 0.5f, false);
        processor->applyParameter (0, c.in, false);
        EXPECT_EQ (processor->getParameter (0), c.stored) << c.in;
        // The placeholder runs no hooks, yet its value must be cleaned in the same way because it
        // is saved with the rest.
        processor->applyParameter (5, c.in, false);
        EXPECT_EQ (processor->getParameter (5), c.stored) << c.in;
    }
}

TEST_F (ProcessorWithEditor, IndexesOutOfRangeAreIgnored)
{
    const int count = processor->getNumParameters();
    // The first index past the end is the likeliest slip of a bounds test. 1 << 30 is far out:
    // multiplied by four bytes it would wrap a 32-bit offset to 0.
    for (int index : { -1, count, count + 1, 1 << 30 })
    {
        processor->applyParameter (index, 0.5f, true);
        processor->setParameter (index, 0.5f);
        EXPECT_EQ (processor->getParameter (index), 0.0f);
        EXPECT_TRUE (processor->getParameterName (index).isEmpty());
        EXPECT_TRUE (processor->getParameterText (index).isEmpty());
        EXPECT_EQ (processor->getPort (index), nullptr);
    }
    // Covers the forced calls as well: force does not get an index past the range check.
    EXPECT_TRUE (log.take().empty());
}

TEST_F (ProcessorWithEditor, SteppedValuesFollowTheSharedRule)
{
    // K = 5: 1.0 and 0.999 are both the top step, read back as exactly 1.0.
    processor->applyParameter (6, 1.0f, false);
    // The step is the whole part of value x K, capped at K - 1: 1.0 x 5 = 5 is capped to 4, and
    // 0.999 x 5 = 4.995 is 4. The top step reads back as 1.0 rather than 4 / 5.
    EXPECT_EQ (processor->getParameter (6), 1.0f);
    EXPECT_EQ (processor->getPort (6)->read(), 1.0f);
    // Leaves the top step first; otherwise 0.999 would be an unchanged step and the check would
    // prove nothing.
    processor->applyParameter (6, 0.0f, false);
    processor->applyParameter (6, 0.999f, false);
    EXPECT_EQ (processor->getParameter (6), 1.0f);
    processor->applyParameter (6, 0.45f, false);
    // 0.45 x 5 = 2.25 is step 2, which reads back as 2 / 5 = 0.4.
    EXPECT_EQ (processor->getParameter (6), 0.4f);
    EXPECT_EQ (processor->getParameterText (6), "0.40");

    // K = 3: 0.30 then 0.32 is the same step: nothing at all happens the second time.
    processor->applyParameter (0, 0.30f, false);
    processor->documentModified = false;
    log.take();
    // 0.30 x 3 = 0.90 and 0.32 x 3 = 0.96 are both step 0.
    processor->applyParameter (0, 0.32f, false);
    EXPECT_TRUE (log.take().empty());
}

TEST_F (ProcessorWithEditor, ApplyProgramRunsItsStepsInOrder)
{
    auto& document = processor->getDocument();
    // The arguments are program, parameter and value. This writes to the document only; the ports
    // keep their old values until applyProgram copies them over.
    document.setParameter (0, 0, 1.0f);
    document.setParameter (0, 1, 0.75f);
    document.setParameter (0, 2, 0.25f);
    document.setParameter (0, 3, 0.5f);
    document.setParameter (0, 4, 0.125f);
    document.setParameter (0, 5, 0.375f);
    document.setParameter (0, 6, 0.0f);
    document.setProgramName (0, "Program A");
    auto names = std::make_unique<EventRecorder> (processor->dispatcher, log);
    names->listen (vn::stringEventType, vn::eventids::programNameChanged);
    // Keeps the hook entries out of the log, so parameters 4 and 5, which reach neither macros nor
    // ring, leave no trace in it. Their stored values are checked separately below.
    processor->logHooks = false;

    processor->applyProgram (0, true);
    // The macros are reset before the first parameter and loaded after the last, with the
    // parameters in index order between them. Event 7 appears once, after the first change,
    // because the flag is then set for the rest; it is cleared at the end, so a freshly loaded
    // program does not count as modified. "was -1" is the value of a port that has not been
    // applied yet.
    const Log expected = {
        "macros.resetProgram",
        "macros.stepped(0,2)", "ring.int(0,2)", "event 7",
        "macros.valueChanging(1,0.75,was -1)", "macros.continuous(1,0.75)", "ring.value(1,0.75)",
        "wave.waveChanged(2)", "ring.int(2,1)",
        "wave.waveChanged(3)", "ring.value(3,0.5)",
        "macros.stepped(6,0)", "ring.int(6,0)",
        "macros.loadFromProgram",
        "event 5 \"Program A\"",
    };
    EXPECT_EQ (log.take(), expected);
    EXPECT_FALSE (processor->documentModified.load());
    EXPECT_EQ (processor->getParameter (4), 0.125f);
    EXPECT_EQ (processor->getParameter (5), 0.375f);

    // Without force only the changes act; the name is posted again.
    document.setParameter (0, 1, 0.5f);
    processor->applyProgram (0, false);
    // Event 7 comes again because the first pass left the flag clear.
    const Log second = { "macros.resetProgram", "macros.valueChanging(1,0.5,was 0.75)", "macros.continuous(1,0.5)",
                         "ring.value(1,0.5)", "event 7", "macros.loadFromProgram", "event 5 \"Program A\"" };
    EXPECT_EQ (log.take(), second);
}

TEST_F (ProcessorWithEditor, OnlyProgramZeroExists)
{
    processor->changeProgramName (0, "Zero");
    processor->applyParameter (1, 0.5f, false);
    // Makes document and port differ on purpose: if one of the calls below applied program 0 after
    // all, parameter 1 would jump from 0.5 to 0.9.
    processor->getDocument().setParameter (0, 1, 0.9f);
    log.take();

    processor->setCurrentProgram (1);
    processor->setCurrentProgram (-1);
    processor->changeProgramName (1, "One");
    EXPECT_TRUE (log.take().empty());
    EXPECT_EQ (processor->getParameter (1), 0.5f);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getProgramName (0), "Zero");
    EXPECT_TRUE (processor->getProgramName (1).isEmpty());
    EXPECT_TRUE (processor->getProgramName (-1).isEmpty());
}

TEST_F (ProcessorWithEditor, ChangeProgramNameKeepsWholeCharactersInFortyNineBytes)
{
    auto names = std::make_unique<EventRecorder> (processor->dispatcher, log);
    names->listen (vn::stringEventType, vn::eventids::programNameChanged);

    const juce::String sixty = juce::String::repeatedString ("abcdefghij", 6);
    processor->changeProgramName (0, sixty);
    EXPECT_EQ (processor->getProgramName (0), sixty.substring (0, 49));
    // The event carries the full sixty characters; only the stored name is cut, to 49 bytes.
    EXPECT_EQ (log.take(), Log { "event 5 \"" + sixty.toStdString() + "\"" });

    // A two-byte character that would end at byte 50 is left out whole.
    const juce::String accented = juce::String::repeatedString ("a", 48) + juce::String (juce::CharPointer_UTF8 ("\xc3\xa9xyz"));
    processor->changeProgramName (0, accented);
    // The accented letter would take bytes 49 and 50, one more than fits. Keeping its first byte
    // alone would leave invalid UTF-8, so the name ends after 48.
    EXPECT_EQ (processor->getProgramName (0), juce::String::repeatedString ("a", 48));
    const auto* record = processor->getDocument().getProgram (0);
    // The name starts 4 bytes into the record. The name stored before was 49 bytes long and filled
    // byte 48, so a zero there shows that the rest of the field is cleared and not just left
    // behind.
    for (int i = 48; i < 50; ++i)
        EXPECT_EQ (record[4 + i], 0) << i;
}

TEST_F (ProcessorWithEditor, SubBlocksOfAtMost512Samples)
{
    // The render entries give start and length: 1,300 samples split into 512 + 512 + 276. An exact
    // multiple such as 1,024 must not add an empty last piece.
    const struct
    {
        int samples;
        Log renders;
    } cases[] = {
        { 1300, { "render(0,512)", "render(512,512)", "render(1024,276)" } },
        { 1024, { "render(0,512)", "render(512,512)" } },
        { 512, { "render(0,512)" } },
        { 511, { "render(0,511)" } },
        { 1, { "render(0,1)" } },
        { 0, {} },
    };
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> buffer (2, c.samples);
        juce::MidiBuffer midi;
        const double before = processor->math->getTimeInSeconds();
        processor->processBlock (buffer, midi);

        // MIDI and the waves are handled once for the whole block, before the first piece is
        // rendered. An empty block still runs these calls and the begin and end hooks, just
        // without a render.
        Log expected = { "hook.processMidi(0)", "wave.prepareBlock(" + std::to_string (c.samples) + ")", "hook.beginBlock" };
        expected.insert (expected.end(), c.renders.begin(), c.renders.end());
        expected.push_back ("hook.endBlock");
        EXPECT_EQ (log.take(), expected) << c.samples;
        // The position advances by the full block at the initial 44,100 Hz: 1,300 samples are
        // about 29.5 ms.
        EXPECT_NEAR (processor->math->getTimeInSeconds() - before, c.samples / 44100.0, 1e-9) << c.samples;
    }
}

TEST_F (ProcessorWithEditor, PlaybackStartAndStopArePosted)
{
    auto rec = std::make_unique<EventRecorder> (processor->dispatcher, log);
    rec->listen (vn::actionEventType, vn::eventids::audioStarted);
    rec->listen (vn::actionEventType, vn::eventids::audioStopped);
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->math->sampleRate, 48000.0f);
    processor->releaseResources();
    // The start first finishes the waiting waves (both rebuild steps).
    EXPECT_EQ (log.take(), (Log { "wave.prepareBlock(0)", "wave.prepareBlock(0)", "event 81", "event 80" }));
}

TEST (AudioProcessorBase, HostFacingAnswers)
{
    CallLog log;
    TestProcessor p (log);
    EXPECT_EQ (p.getName(), "Polyra2");
    EXPECT_EQ (p.getInputChannelName (0), "1");
    EXPECT_EQ (p.getOutputChannelName (1), "2");
    EXPECT_TRUE (p.isOutputChannelStereoPair (0));
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getNumParameters(), 7);
    EXPECT_EQ (p.getParameterName (5), "X (Reserved)");
    EXPECT_EQ (p.getPort (5)->kind, vn::reservedParameter);
    // A placeholder reads -1 until it is first applied.
    EXPECT_EQ (p.getParameter (5), -1.0f);
    EXPECT_EQ (p.addReservedParameters (0), nullptr);
    // The base has no editor; the plug-in's processor opens its window, 975 x 728, attached.
    EXPECT_FALSE (p.vn::AudioProcessorBase::hasEditor());
    // Must exist before the editor is created and outlive it. Being declared ahead of the
    // processor and the editor, it is destroyed after both.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<vn::AudioProcessor> realInstance (vn::createProcessor());
    auto& real = *realInstance;
    EXPECT_TRUE (real.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (real.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 975);
    EXPECT_EQ (editor->getHeight(), 728);
    // The editor is both a JUCE component and an EditorInterface. The dynamic cast finds the
    // second base, whose address may differ from the first.
    EXPECT_EQ (real.getOpenEditor(), dynamic_cast<vn::EditorInterface*> (editor.get()));
    editor.reset();
    EXPECT_EQ (real.getOpenEditor(), nullptr);
}

//==============================================================================
// The editor

TEST (AudioProcessorEditor, OpeningPushesEveryParameterThenRepublishesTheMacros)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CallLog log;
    TestProcessor p (log);
    p.applyParameter (0, 1.0f, false);
    p.applyParameter (1, 0.25f, false);
    p.applyParameter (2, 0.25f, false);
    p.applyParameter (3, 0.5f, false);
    p.applyParameter (4, 0.75f, false);
    p.applyParameter (5, 0.125f, false);
    ASSERT_TRUE (p.documentModified.load());
    // Cleared after the set-up so that the check below can show that opening an editor does not
    // mark the document as modified.
    p.documentModified = false;
    log.take();

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    // Opening pushes the modulation amount and the placeholder too, which applyParameter does not
    // send to the ring. The macros are stored before they are loaded again, so the reload brings
    // back their current state and not an older one.
    const Log expected = {
        "ring.int(0,2)", "ring.value(1,0.25)", "ring.int(2,1)", "ring.value(3,0.5)", "ring.value(4,0.75)",
        "ring.value(5,0.125)", "ring.int(6,0)", "macros.storeToProgram", "macros.loadFromProgram",
    };
    EXPECT_EQ (log.take(), expected);
    EXPECT_FALSE (p.documentModified.load());
    EXPECT_EQ (p.getOpenEditor(), dynamic_cast<vn::EditorInterface*> (editor.get()));

    // Once the editor has closed nothing more is pushed to it.
    editor.reset();
    EXPECT_EQ (p.getOpenEditor(), nullptr);
    p.applyParameter (1, 0.9f, false);
    // The hooks and macros still run without an editor; just the ring entry is gone.
    EXPECT_EQ (log.take(), (Log { "macros.valueChanging(1,0.9,was 0.25)", "hook.continuous(1,0.9)", "macros.continuous(1,0.9)" }));
}

TEST (AudioProcessorEditor, DialogsWithoutAnEditorReturnAtOnceFromAnyThread)
{
    CallLog log;
    TestProcessor p (log);
    // No message loop runs in this test, so a call that waited for the message thread would never
    // come back and get() below would hang. The answers must be those of a cancelled dialog: 0, an
    // empty text and an empty name.
    auto results = std::async (std::launch::async, [&p] {
        const int ok = p.showOkCancelBox ("T", "M", true);
        const auto text = p.showTextInputBox ("T", "P", "N", "D", 10, "abc");
        const auto upload = p.showUploadDialog ("T", "P", "N", "D");
        return ok == 0 && text.isEmpty() && upload.name.isEmpty() && ! upload.isPrivate;
    });
    EXPECT_TRUE (results.get());
    EXPECT_TRUE (log.take().empty());
}

TEST (AudioProcessorEditor, DialogsReachTheOpenEditorWithTheirArgumentsUnchanged)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CallLog log;
    TestProcessor p (log);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    log.take();

    // The answers 2, "entered" and "uploaded" come from the recording editor, which shows that
    // results travel back as well as arguments going in.
    EXPECT_EQ (p.showOkCancelBox ("Title", "Message", true), 2);
    EXPECT_EQ (p.showTextInputBox ("Title", "Prompt", "Note", "Default", 12, "xyz"), "entered");
    const auto upload = p.showUploadDialog ("Title", "Prompt", "Note", "Name");
    EXPECT_EQ (upload.name, "uploaded");
    EXPECT_TRUE (upload.isPrivate);
    const Log expected = { "dialog.okCancel(Title,Message,1)", "dialog.text(Title,Prompt,Note,Default,12,xyz)",
                           "dialog.upload(Title,Prompt,Note,Name)" };
    EXPECT_EQ (log.take(), expected);
}

// Host threads set parameters while the editor opens and closes; pushes must never reach an
// editor that has gone (run under AddressSanitizer and ThreadSanitizer).
TEST (AudioProcessorEditor, PushesFromAnotherThreadWhileTheEditorCloses)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CallLog log;
    TestProcessor p (log, false);
    p.logHooks = false;
    // Written here and read by the host thread, so it has to be atomic.
    std::atomic<bool> stop { false };
    std::thread host ([&] {
        float v = 0.0f;
        while (! stop)
        {
            // Sweeps upward in steps of 0.01 and wraps to 0 above 0.9. Parameter 1 thus changes on
            // each pass and tries to push to the ring, while the stepped parameter 0 changes only
            // when it crosses a step.
            v = v > 0.9f ? 0.0f : v + 0.01f;
            p.setParameter (1, v);
            p.setParameter (0, v);
            // A spinning thread can starve the message thread of the callback lock for minutes.
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 50; ++i)
    {
        // Lives for one pass only, so opening and closing keep overlapping with the pushes of the
        // host thread.
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        std::this_thread::yield();
        log.take();
    }
    // Must come before the join, or the thread would loop for ever. The join in turn must come
    // before the processor and the log go out of scope, because the thread still uses them.
    stop = true;
    host.join();
    // Nothing is compared: the test passes when it gets here without a crash, a deadlock or a
    // sanitizer report.
    SUCCEED();
}

//==============================================================================
// The state chunk of the real processor (2,733 parameters).

class ProcessorState : public ::testing::Test
{
protected:
    // Reads four bytes at a byte offset. Copying them avoids a cast that could break alignment or
    // aliasing rules.
    static std::uint32_t word (const juce::MemoryBlock& block, std::size_t at)
    {
        std::uint32_t w = 0;
        std::memcpy (&w, static_cast<const char*> (block.getData()) + at, 4);
        return w;
    }
    static float valueAt (const juce::MemoryBlock& block, std::size_t at)
    {
        float f = 0.0f;
        std::memcpy (&f, static_cast<const char*> (block.getData()) + at, 4);
        return f;
    }
};

TEST_F (ProcessorState, ChunkIsTheDocumentWithEveryParameterFromByte60)
{
    std::unique_ptr<vn::AudioProcessor> pInstance (vn::createProcessor());
    auto& p = *pInstance;
    p.setParameter (4, 0.3f);
    p.setParameter (354, 0.5f);
    p.setParameter (1654, 0.7f);
    p.setParameter (2732, 0.5f);

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    // The 2,733 values fill bytes 60 to 10,991 (60 + 4 x 2,733 = 10,992); the other 192 bytes
    // follow them.
    ASSERT_EQ (chunk.getSize(), 11184u);
    EXPECT_EQ (word (chunk, 0), 12u);
    EXPECT_EQ (word (chunk, 4), 12u);
    for (int i = 0; i < p.getNumParameters(); ++i)
        ASSERT_EQ (valueAt (chunk, 60 + 4 * static_cast<std::size_t> (i)), p.getParameter (i)) << i;
    EXPECT_EQ (valueAt (chunk, 60 + 4 * 354), 0.5f);
    // Four steps: 0.5 is step 2, stored as 2 / 4. The chunk holds the value of the step, which is
    // also what getParameter returns.
    EXPECT_EQ (valueAt (chunk, 60 + 4 * 2732), 2.0f / 4.0f);

    juce::MemoryBlock program;
    p.getCurrentProgramStateInformation (program);
    ASSERT_EQ (program.getSize(), 11180u);
    // The program chunk is the full chunk without its first word, the document version, so it
    // begins with the program version.
    EXPECT_EQ (std::memcmp (program.getData(), static_cast<const char*> (chunk.getData()) + 4, 11180), 0);
}

TEST_F (ProcessorState, SaveRestoreSaveGivesIdenticalBytes)
{
    juce::MemoryBlock first;
    {
        // The inner scope destroys this processor before the second one is made, so the bytes are
        // all that passes between them.
        std::unique_ptr<vn::AudioProcessor> pInstance (vn::createProcessor());
        auto& p = *pInstance;
        // The fixed seed gives the same values on each run, so a failure can be repeated. Every
        // seventh parameter is set; the rest keep their initial values.
        juce::Random random (7);
        for (int i = 0; i < p.getNumParameters(); i += 7)
            p.setParameter (i, random.nextFloat());
        p.changeProgramName (0, "Round Trip");
        p.getStateInformation (first);
    }

    std::unique_ptr<vn::AudioProcessor> qInstance (vn::createProcessor());
    auto& q = *qInstance;
    CallLog log;
    EventRecorder rec (q.dispatcher, log);
    rec.listen (vn::stringEventType, vn::eventids::presetLoaded);
    rec.listen (vn::stringEventType, vn::eventids::programNameChanged);
    rec.listen (vn::stringEventType, vn::eventids::statusText);
    q.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    // The name comes before the loaded event. Status texts are recorded as well, so their absence
    // shows that no refusal was reported.
    EXPECT_EQ (log.take(), (Log { "event 5 \"Round Trip\"", "event 6 \"\"" }));
    EXPECT_FALSE (q.documentModified.load());

    juce::MemoryBlock second;
    q.getStateInformation (second);
    EXPECT_EQ (first, second);
}

// Refused chunks change nothing and tell the user; nothing is read past their end (the chunks
// are exact-size heap copies, so AddressSanitizer would see an over-read).
TEST_F (ProcessorState, RefusedChunksChangeNothing)
{
    std::unique_ptr<vn::AudioProcessor> pInstance (vn::createProcessor());
    auto& p = *pInstance;
    // Gives the processor a value and a name that differ from zero, so a refused chunk of zeros
    // that got through would show.
    p.setParameter (4, 0.3f);
    p.changeProgramName (0, "Kept");
    juce::MemoryBlock before;
    p.getStateInformation (before);

    CallLog log;
    EventRecorder rec (p.dispatcher, log);
    rec.listen (vn::stringEventType, vn::eventids::presetLoaded);
    rec.listen (vn::stringEventType, vn::eventids::programNameChanged);
    rec.listen (vn::stringEventType, vn::eventids::statusText);
    const std::string refused = "event 1 \"Unable to load bank. It has been saved with a newer version of the software.\"";

    auto chunkOf = [] (std::size_t size, std::uint32_t version) {
        // Document version and program version, then zeros, cut to size.
        std::vector<std::uint8_t> c (std::max<std::size_t> (size, 8), 0);
        for (std::size_t i = 0; i < 4; ++i)
            c[i] = c[i + 4] = static_cast<std::uint8_t> (version >> (8 * i));
        c.resize (size);
        return c;
    };

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
    // Fewer than four bytes cannot hold the version word, so the size must be checked before the
    // version is read.
    for (std::size_t n = 0; n < 4; ++n)
        chunks.emplace_back (std::to_string (n) + " bytes", chunkOf (n, 12));
    chunks.emplace_back ("version 13", chunkOf (11184, 13));
    // All bits set is -1 when read as signed; it must be refused as a version and not used to look
    // up a size.
    chunks.emplace_back ("version -1", chunkOf (11184, 0xffffffffu));
    chunks.emplace_back ("100 bytes of version 12", chunkOf (100, 12));
    for (int v = 0; v <= 12; ++v)
    {
        // Each known version has its own size, so every one is tried a single byte short: for
        // version 12 that is 11,183 bytes.
        const auto size = vn::DocumentConverter::documentSize (v);
        ASSERT_GT (size, 0u) << v;
        chunks.emplace_back ("one byte short of version " + std::to_string (v), chunkOf (size - 1, static_cast<std::uint32_t> (v)));
    }

    for (const auto& [what, bytes] : chunks)
    {
        SCOPED_TRACE (what);
        std::unique_ptr<std::uint8_t[]> exact (new std::uint8_t[bytes.size() + 1]);
        std::memcpy (exact.get(), bytes.data(), bytes.size());
        p.setStateInformation (bytes.empty() ? nullptr : exact.get(), static_cast<int> (bytes.size()));
        // Exactly one message per chunk, and no name or loaded event, since nothing was applied.
        EXPECT_EQ (log.take(), Log { refused });
        juce::MemoryBlock after;
        p.getStateInformation (after);
        EXPECT_EQ (after, before);
        // The comparison above covers the saved state; this reads the live port, which must not
        // have moved either.
        EXPECT_EQ (p.getParameter (4), 0.3f);
    }
}

TEST_F (ProcessorState, OlderVersionsAreUpgradedAndApplied)
{
    std::unique_ptr<vn::AudioProcessor> pInstance (vn::createProcessor());
    auto& p = *pInstance;
    ASSERT_EQ (vn::DocumentConverter::documentSize (5), 10644u);
    std::vector<std::uint8_t> v5 (10644, 0);
    // Bytes 0 and 4 are the low bytes of the little-endian document and program versions, so both
    // words read 5. The remaining bytes are zero.
    v5[0] = 5;
    v5[4] = 5;
    p.setParameter (4, 0.3f);
    p.setStateInformation (v5.data(), static_cast<int> (v5.size()));
    juce::MemoryBlock after;
    p.getStateInformation (after);
    // Saving writes the current version, so a loaded version 5 document comes back as version 12.
    // The loop then checks that the ports and the upgraded document agree.
    EXPECT_EQ (word (after, 0), 12u);
    for (int i = 0; i < p.getNumParameters(); ++i)
        ASSERT_EQ (p.getParameter (i), valueAt (after, 60 + 4 * static_cast<std::size_t> (i))) << i;
}

TEST_F (ProcessorState, AProgramChunkHandedBackIsIgnored)
{
    std::unique_ptr<vn::AudioProcessor> pInstance (vn::createProcessor());
    auto& p = *pInstance;
    juce::MemoryBlock program;
    p.setParameter (4, 0.8f);
    p.getCurrentProgramStateInformation (program);

    // Moves parameter 4 away from the 0.8 held in the program chunk; if the chunk were applied,
    // the value would go back to 0.8.
    p.setParameter (4, 0.2f);
    juce::MemoryBlock before;
    p.getStateInformation (before);
    p.setCurrentProgramStateInformation (program.getData(), static_cast<int> (program.getSize()));
    EXPECT_EQ (p.getParameter (4), 0.2f);
    juce::MemoryBlock after;
    p.getStateInformation (after);
    EXPECT_EQ (after, before);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
