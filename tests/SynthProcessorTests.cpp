// The synth processor: start-up, rendering hooks, structural parameters, MIDI controllers,
// polyphony and the processor's own events.
#include "plugin/AudioProcessor.h"
#include "core/DefaultPreset.h"
#include "core/Document.h"
#include "core/EventIds.h"
#include "core/HostParameterList.h"
#include "core/Resources.h"
#include "core/Settings.h"
#include "presets/Database.h"
#include "presets/PresetManager.h"
#include "presets/SyncThread.h"
#include "presets/WebAccess.h"
#include "support/ProcessorFixtures.h"
#include "synth/Tone.h"
#include "synth/Wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>
#include <atomic>
#include <memory>

// Drives the synth processor through its parameters, MIDI buffers and events, then reads the
// result back from ports, voices, settings and the preset manager. Most tests use a fixture that
// makes and prepares a fresh processor; a few build their own because they need a failing
// start-up, an editor or a setting written beforehand. Parameters are found by host name, and
// stepped ones are set through the value of a step index. Some changes show at once and others
// only after a rendered block, so the order of setting, rendering and checking is part of what is
// tested. The Polyphony setting lives outside the processor and is seen by instances made later.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using vn::test::CallLog;
using vn::test::EventRecorder;
using Log = std::vector<std::string>;

// A failed lookup is reported with the name, but the negative index is still returned and the
// caller carries on with it. EXPECT is used because the ASSERT macros only work in functions that
// return void.
int indexOf (const char* name)
{
    const int i = vn::HostParameterList::indexOf (name);
    EXPECT_GE (i, 0) << name;
    return i;
}

// The second argument is the number of choices, not the highest index: wave choices 0 to 11 are
// passed with 12, Quality with 5 and Play Mode with 3.
float stepValue (int step, int steps) { return vn::valueFromStepIndex (step, steps); }

// Renders one host block of silence-or-sound with the given MIDI.
void render (vn::AudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    p.processBlock (buffer, midi);
}

// Google Test makes a new fixture object for each test, so parameter, voice and event state does
// not carry over from one test to the next.
class SynthProcessor : public ::testing::Test
{
protected:
    // The factory returns a plain pointer, which the fixture takes over. Preparing at 48 kHz with
    // 512 samples comes before any test body, so tests can render straight away.
    void SetUp() override
    {
        processor.reset (vn::createProcessor());
        processor->prepareToPlay (48000.0, 512);
    }

    // Sends through the processor's own dispatcher, the same one its handlers listen on. Tests
    // check the effect right after this call without running a message loop, so they depend on the
    // event having been handled by the time it returns.
    void post (const vn::Event& e)
    {
        vn::EventPoster poster;
        poster.setDispatcher (processor->dispatcher);
        poster.postEvent (e);
    }

    // Runs enough blocks for every dirty wave to finish its two-step rebuild.
    void settleWaves()
    {
        // The audio is thrown away; the blocks are rendered only for the wave work that goes on
        // alongside them. Without this, a test could not tell a wave it has just dirtied from one
        // left over from start-up.
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int k = 0; k < 3; ++k)
            render (*processor, buffer, midi);
    }

    std::unique_ptr<vn::AudioProcessor> processor;
};

//==============================================================================
// Start-up

TEST_F (SynthProcessor, StartUpRegistersTheWholeListAndAppliesProgramZero)
{
    auto& p = *processor;
    // Fatal on purpose: the loop below indexes ports and stored values by this count, and a
    // different list would make the later checks meaningless.
    ASSERT_EQ (p.getNumParameters(), 2733);
    EXPECT_EQ (p.getParameterName (1), "X (Reserved)");
    EXPECT_EQ (p.getPort (1)->kind, vn::reservedParameter);

    // Every parameter holds the default document's value (never the unset -1); stepped ones
    // by step, as the converter may store a step off its canonical value.
    auto& document = p.getDocument();
    for (int i = 0; i < p.getNumParameters(); ++i)
    {
        // A port with steps above zero is a stepped parameter and is compared by index. The others
        // must match the stored float exactly, with no tolerance.
        const auto* port = p.getPort (i);
        const float stored = document.getParameter (0, i);
        ASSERT_NE (p.getParameter (i), -1.0f) << i;
        if (port->steps > 0)
            ASSERT_EQ (port->getStepIndex(), vn::stepIndexFromValue (stored, port->steps)) << i;
        else
            ASSERT_EQ (p.getParameter (i), stored) << i;
    }

    // Every wave cell took its choice from program 0.
    for (int cell = 0; cell < 10; ++cell)
        EXPECT_GE (p.getWaveChoice (cell), 0) << cell;

    // The default document's factory preset is selected and current, no file read; nothing
    // of the preset library's runs yet.
    auto* presets = p.getPresetManager();
    ASSERT_NE (presets, nullptr);
    EXPECT_EQ (presets->getSelectedPresetHash(), vn::DefaultPreset::hash);
    EXPECT_EQ (presets->getCurrentPresetHash(), vn::DefaultPreset::hash);
    EXPECT_FALSE (presets->getSyncThread().isThreadRunning());
    EXPECT_FALSE (presets->getWebAccess().isThreadRunning());
    EXPECT_FALSE (p.dispatcher->isTimerRunning());
    // Applying program 0 at start-up goes through the parameters but must not count as an edit.
    EXPECT_FALSE (p.documentModified.load());
}

TEST_F (SynthProcessor, TheFirstChangeAfterStartUpMarksTheDocumentOnce)
{
    CallLog log;
    // Records only the event type and id it is told to listen for, so the parameter changes below
    // leave nothing else in the log.
    EventRecorder recorder (processor->dispatcher, log);
    recorder.listen (vn::actionEventType, vn::eventids::documentModified);
    processor->setParameter (indexOf ("Cutoff 1"), 0.25f);
    processor->setParameter (indexOf ("Cutoff 1"), 0.35f);
    // Two changes give one entry: the second finds the document already marked and posts nothing
    // more. The flag itself stays set.
    EXPECT_EQ (log.take(), Log { "event 7" });
    EXPECT_TRUE (processor->documentModified.load());
}

TEST_F (SynthProcessor, ASecondInstanceHasItsOwnEngine)
{
    std::unique_ptr<vn::AudioProcessor> other (vn::createProcessor());
    // Shared ports would let one instance's parameter changes move the other's sound, so the
    // pointers are compared before the behaviour is.
    EXPECT_NE (other->ports, processor->ports);
    EXPECT_NE (other->getPresetManager(), processor->getPresetManager());
    EXPECT_EQ (other->getPresetManager()->getSelectedPresetHash(), vn::DefaultPreset::hash);
    const int cutoff = indexOf ("Cutoff 1");
    const float before = processor->getParameter (cutoff);
    // The new value is at least 0.4 away from the old one: 0.3 would become 0.9, and 0.7 would
    // become 0.1. A write that leaked into the first instance could not go unnoticed.
    other->setParameter (cutoff, before < 0.5f ? 0.9f : 0.1f);
    EXPECT_EQ (processor->getParameter (cutoff), before);
}

// A start-up that fails half-way: the exception reaches the caller and the half-built
// processor (voices made, global modulation not) is destroyed cleanly.
class FailingProcessor : public vn::AudioProcessor
{
public:
    // The base version runs first so that the voices really exist when the exception leaves;
    // throwing before it would test an empty processor instead.
    void createVoices() override
    {
        vn::AudioProcessor::createVoices();
        throw std::runtime_error ("no voices today");
    }
};

TEST (SynthProcessorStartUp, AFailedStartUpThrowsAndLeavesNothingBehind)
{
    // Built directly instead of through the factory, so the test still owns the object after the
    // exception and can look at how far start-up got.
    std::unique_ptr<FailingProcessor> p (new FailingProcessor());
    EXPECT_THROW (vn::AudioProcessorPolyraAndPolyraLite::initialise (p.get(), p.get()), std::runtime_error);
    // Voice 63 is the last of the 64, so finding it shows that the voices were finished. The
    // missing global LFO shows that the later stage never ran.
    EXPECT_NE (p->getVoice (63), nullptr);
    EXPECT_EQ (p->getGlobalLfo (0), nullptr);
    // Destroyed here and not at the end of the scope, so that tearing down the half-built object
    // is over before the next instance is made.
    p.reset();

    // An instance made afterwards starts as usual.
    std::unique_ptr<vn::AudioProcessor> q (vn::createProcessor());
    EXPECT_EQ (q->getNumParameters(), 2733);
}

//==============================================================================
// Rendering

TEST_F (SynthProcessor, WithNoVoiceEveryChannelIsSilent)
{
    // 700 samples is more than the 512 announced in prepareToPlay, so one host block has to be
    // covered beyond the prepared size.
    juce::AudioBuffer<float> buffer (2, 700);
    // Filled with 0.5 first, so a zero afterwards proves that the sample was written and not
    // merely left alone.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f);
    juce::MidiBuffer midi;
    render (*processor, buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << ch << " " << i;
}

// A voice whose block is a fixed pattern (or nothing), to see how the processor sums voices.
class PatternVoice : public vn::Tone
{
public:
    // Writes into a voice output port chosen by the test, which lets it stand in for a real voice
    // without being part of the processor's own voice list.
    PatternVoice (vn::AudioNode* parent, vn::Port<2, 512, 0>* out, float scale, bool sounds)
        : vn::Tone (parent, out), level (scale), producesSound (sounds) {}

    void renderBlock (int numSamples) override
    {
        if (! producesSound)
        {
            // A silent voice reports one constant zero for the whole block instead of filling its
            // samples.
            outputPort->setConstant (0.0f);
            return;
        }
        // Marks the port as holding one value per sample. It has to be set when data is filled,
        // since the port can otherwise stand for a single constant.
        outputPort->perSample = true;
        for (int i = 0; i < numSamples; ++i)
        {
            // A ramp that starts at the segment's first sample, so a wrong offset changes the
            // values. With level 0.01 the left channel runs 0.01, 0.02, 0.03 and so on.
            outputPort->data[i] = level * static_cast<float> (i + 1);
            // The right channel begins 512 floats into the same array. It is the left ramp negated
            // and halved, -0.005, -0.01 and so on, so swapped or mixed channels show up.
            outputPort->data[512 + i] = -level * static_cast<float> (i + 1) * 0.5f;
        }
    }

    // Public because the test works out the expected sum from the same level and sounding flag
    // that the voice renders with.
    float level;
    bool producesSound;
};

// One segment through the hooks: no voice, one voice, two voices and a voice with nothing to
// give; samples outside the segment stay as they were. Master Volume's data (its macro offset
// included) times 0.5 scales the sum.
TEST_F (SynthProcessor, VoicesAreSummedAndScaledByHalfTheMasterVolume)
{
    auto& p = *processor;
    auto& s = *p.ports;
    // Blocks of the last voices, which no held note uses here.
    PatternVoice first (&p, &s.voiceOutput[62], 0.01f, true);
    // The three pattern voices each have an output block of their own, so none overwrites another
    // before the processor has summed it.
    PatternVoice second (&p, &s.voiceOutput[63], 0.002f, true);
    PatternVoice quiet (&p, &s.voiceOutput[61], 1.0f, false);
    const int masterVolume = indexOf ("Master Volume");

    const struct
    {
        const char* what;
        std::vector<PatternVoice*> voices;
        float volume;
        // Added on top of the parameter through the port, apart from the volume itself. The last
        // case gives (1.0 + 0.2) x 0.5 = 0.6, so the sum is not limited to full volume.
        float offset;
    } cases[] = {
        { "no voice", {}, 0.8f, 0.0f },
        { "only a silent voice", { &quiet }, 0.8f, 0.0f },
        { "one voice", { &first }, 0.8f, 0.0f },
        { "two voices", { &first, &second }, 0.8f, 0.0f },
        { "two voices and a silent one", { &first, &quiet, &second }, 0.3f, 0.0f },
        { "offset +0.2 on full volume", { &first }, 1.0f, 0.2f },
    };
    // The segment covers samples 100 to 299 of 400, which leaves untouched samples on both sides
    // to check.
    const int start = 100, n = 200;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        s.masterVolume.writeOffset (c.offset);
        p.setParameter (masterVolume, c.volume);
        const float g = (c.volume + c.offset) * 0.5f;
        // Checks the gain at the port before any rendering, so a wrong volume is not mistaken for
        // a summing error.
        ASSERT_FLOAT_EQ (s.masterVolume.read() * 0.5f, g);

        juce::AudioBuffer<float> buffer (2, 400);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 400; ++i)
                buffer.setSample (ch, i, 7.0f);
        juce::MidiBuffer midi;
        // A segment with no held voice clears its samples and resets the voice sum.
        p.renderSegment (buffer, midi, start, n);
        for (auto* v : c.voices)
            p.renderVoice (*v, buffer, start, n);
        // Runs last because it turns the voice sum into output with the master gain. The order is
        // segment, then each voice, then master, as the sum must be reset before the first voice
        // and complete before scaling.
        p.renderMaster (buffer, midi, start, n);

        for (int i = 0; i < 400; ++i)
        {
            float left = 7.0f, right = 7.0f;
            if (i >= start && i < start + n)
            {
                // For two voices at volume 0.8 the gain is 0.4. At sample 100 the left sum is 0.01
                // + 0.002 = 0.012, giving 0.0048, and the right is -0.006, giving -0.0024.
                float sumLeft = 0.0f, sumRight = 0.0f;
                for (auto* v : c.voices)
                    if (v->producesSound)
                    {
                        sumLeft += v->level * static_cast<float> (i - start + 1);
                        sumRight += -v->level * static_cast<float> (i - start + 1) * 0.5f;
                    }
                left = sumLeft * g;
                right = sumRight * g;
            }
            ASSERT_FLOAT_EQ (buffer.getSample (0, i), left) << i;
            ASSERT_FLOAT_EQ (buffer.getSample (1, i), right) << i;
        }
    }
    s.masterVolume.writeOffset (0.0f);
}

//==============================================================================
// Structural parameters

TEST_F (SynthProcessor, WaveChoicesSetTheCellModes)
{
    auto& p = *processor;
    auto& s = *p.ports;
    const struct
    {
        const char* name;
        int cell;
        // Points at the live port inside the processor, so each read below sees the mode as it is
        // after the latest parameter change.
        const vn::PortBase<1, 1>* mode;
    } cells[] = {
        { "OSC 1 Wave 1", 0, &s.cellMode[0] }, { "OSC 1 Wave 2", 1, &s.cellMode[1] }, { "OSC 2 Wave 1", 2, &s.cellMode[2] },
        { "OSC 2 Wave 2", 3, &s.cellMode[3] }, { "OSC 3 Wave 1", 4, &s.cellMode[4] }, { "OSC 3 Wave 2", 5, &s.cellMode[5] },
        { "LFO 1 Wave", 6, &s.lfoMode[0] },    { "LFO 2 Wave", 7, &s.lfoMode[1] },    { "LFO 3 Wave", 8, &s.globalLfoMode[0] },
        { "LFO 4 Wave", 9, &s.globalLfoMode[1] },
    };
    // choice -> mode data: 0 off, 1-10 a wave (1/3), 11 noise (the top step, 1.0).
    const struct
    {
        int choice;
        float mode;
    } choices[] = { { 3, 1.0f / 3.0f }, { 11, 1.0f }, { 0, 0.0f }, { 1, 1.0f / 3.0f }, { 10, 1.0f / 3.0f } };

    // The choices run wave, noise, off, wave, wave, so nearly every step has to change the mode.
    // No block is rendered in between: the port must follow the parameter at once.
    for (const auto& c : cells)
        for (const auto& ch : choices)
        {
            p.setParameter (indexOf (c.name), stepValue (ch.choice, 12));
            EXPECT_EQ (p.getWaveChoice (c.cell), ch.choice) << c.name << " " << ch.choice;
            EXPECT_EQ (c.mode->read(), ch.mode) << c.name << " " << ch.choice;
        }
}

// A wave choice binds the cell in all 64 voices; each voice takes it up at its next block.
TEST_F (SynthProcessor, WaveChoicesBindTheCellInEveryVoice)
{
    auto& p = *processor;
    auto& s = *p.ports;
    // Choice 3 uses slot 2: choice 0 means off, so a wave choice is one above its slot index.
    // Likewise 7 gives slot 6, and 9 gives slot 8.
    p.setParameter (indexOf ("OSC 1 Wave 1"), stepValue (3, 12));
    p.setParameter (indexOf ("OSC 2 Wave 2"), stepValue (7, 12));
    p.setParameter (indexOf ("LFO 2 Wave"), stepValue (9, 12));
    for (int i = 0; i < vn::AudioProcessorPolyraAndPolyraLite::numVoices; ++i)
    {
        auto* voice = p.getVoice (i);
        ASSERT_NE (voice, nullptr);
        // Each voice is rendered directly, with no note held, because the new binding is only
        // taken up when the voice starts a block.
        voice->renderBlock (16);
        for (int u = 0; u < 16; ++u)
        {
            // The first wave of an oscillator is held twice, in its own cell bank and in the bank
            // that plays both cells. Both copies must follow for each of the 16 unison oscillators
            // checked here.
            ASSERT_EQ (voice->oscillators[0]->cellBanks[0]->oscillators[u]->drawnWavePort.load(), &s.waveSlots[2].drawnWave) << i;
            ASSERT_EQ (voice->oscillators[0]->twoCellBank->oscillators[u]->drawnWavePort.load(), &s.waveSlots[2].drawnWave) << i;
            ASSERT_EQ (voice->oscillators[1]->cellBanks[1]->oscillators[u]->drawnWavePort.load(), &s.waveSlots[6].drawnWave) << i;
            // The second wave goes to the B port of the two-cell bank; the plain port there
            // belongs to the first wave.
            ASSERT_EQ (voice->oscillators[1]->twoCellBank->oscillators[u]->drawnWavePortB.load(), &s.waveSlots[6].drawnWave) << i;
        }
        // An LFO needs the phase tables of the same slot as well as the drawn wave, so the two are
        // checked as a pair.
        ASSERT_EQ (voice->lfos[1]->drawnWavePort.load(), &s.waveSlots[8].drawnWave) << i;
        ASSERT_EQ (voice->lfos[1]->phaseTablePort.load(), &s.waveSlots[8].phaseTables) << i;
    }
}

// LFO 3 and LFO 4 take their wave at once; a choice without a wave keeps the last binding.
TEST_F (SynthProcessor, GlobalLfoWavesBindTheirSlot)
{
    auto& p = *processor;
    auto& s = *p.ports;
    for (int l = 0; l < 2; ++l)
    {
        const int wave = indexOf (l == 0 ? "LFO 3 Wave" : "LFO 4 Wave");
        auto* lfo = p.getGlobalLfo (l);
        ASSERT_NE (lfo, nullptr);
        // No block is rendered between setting and checking, unlike with the per-voice cells,
        // since these LFOs are bound directly by the parameter change.
        for (int choice : { 5, 1, 10 })
        {
            p.setParameter (wave, stepValue (choice, 12));
            EXPECT_EQ (lfo->drawnWavePort.load(), &s.waveSlots[choice - 1].drawnWave) << l << " " << choice;
            EXPECT_EQ (lfo->pyramidPort.load(), &s.waveSlots[choice - 1].mipPyramid) << l << " " << choice;
            EXPECT_EQ (lfo->phaseTablePort.load(), &s.waveSlots[choice - 1].phaseTables) << l << " " << choice;
        }
        // Choice 11 is noise and has no slot, so the binding stays at slot 9 from choice 10, the
        // last one in the loop. Only the mode moves on, to its step 2.
        p.setParameter (wave, stepValue (11, 12));
        EXPECT_EQ (lfo->drawnWavePort.load(), &s.waveSlots[9].drawnWave);
        EXPECT_EQ (s.globalLfoMode[l].getStepIndex(), 2);
    }
}

TEST_F (SynthProcessor, QualityMarksOnlyTheOscillatorWaves)
{
    auto& p = *processor;
    const int quality = indexOf ("Quality");
    // Starts from a known step that differs from the one set later, then renders until the waves
    // are clean. Otherwise dirt from start-up could pass for the effect of the change.
    p.setParameter (quality, stepValue (2, 5));
    settleWaves();
    auto* waves = p.getWaveProcessor();
    for (int w = 0; w < 19; ++w)
        ASSERT_FALSE (waves->getWave (w)->isDirty()) << w;

    p.setParameter (quality, stepValue (3, 5));
    // Checked before any further block, which would begin cleaning the waves. The first ten of the
    // 19 must be dirty and the remaining nine must not.
    for (int w = 0; w < 19; ++w)
        EXPECT_EQ (waves->getWave (w)->isDirty(), w < 10) << w;
}

TEST_F (SynthProcessor, PlayModeTakesEffectAtTheNextBlock)
{
    auto& p = *processor;
    const struct
    {
        int step;
        int mode;
    } cases[] = { { 2, 2 }, { 1, 1 }, { 0, 0 } };
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        // A held note is released by the all-notes-off that opens the next block.
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        render (p, buffer, midi);
        // Without a held note here, the empty list checked after the change would prove nothing.
        ASSERT_EQ (p.getVoiceAllocator().getHeldVoices().size(), 1u) << c.step;

        // The buffer for the next block carries no MIDI, so the release can only come from the
        // change of play mode and not from a note-off.
        p.setParameter (indexOf ("Play Mode"), stepValue (c.step, 3));
        midi.clear();
        render (p, buffer, midi);
        EXPECT_EQ (p.getVoiceAllocator().getPlayMode(), c.mode) << c.step;
        EXPECT_TRUE (p.getVoiceAllocator().getHeldVoices().empty()) << c.step;
    }
}

// Each global amount passes its value on to its three oscillator amounts, in oscillator order;
// the targets are pushed to the editor, the global amount itself is not.
TEST_F (SynthProcessor, GlobalAmountsFanOutToTheirOscillatorAmounts)
{
    // Column 0 is the global amount and columns 1 to 3 are its targets for oscillators 1 to 3; the
    // loops below depend on that layout.
    const char* const table[19][4] = {
        { "Vel. -> Global Vol.", "Vel. -> OSC 1 Vol.", "Vel. -> OSC 2 Vol.", "Vel. -> OSC 3 Vol." },
        { "EG 1 -> Global Pitch", "EG 1 -> OSC 1 Pitch", "EG 1 -> OSC 2 Pitch", "EG 1 -> OSC 3 Pitch" },
        { "EG 2 -> Global Pitch", "EG 2 -> OSC 1 Pitch", "EG 2 -> OSC 2 Pitch", "EG 2 -> OSC 3 Pitch" },
        { "LFO 1 -> Global Pitch", "LFO 1 -> OSC 1 Pitch", "LFO 1 -> OSC 2 Pitch", "LFO 1 -> OSC 3 Pitch" },
        { "LFO 2 -> Global Pitch", "LFO 2 -> OSC 1 Pitch", "LFO 2 -> OSC 2 Pitch", "LFO 2 -> OSC 3 Pitch" },
        { "LFO 3 -> Global Pitch", "LFO 3 -> OSC 1 Pitch", "LFO 3 -> OSC 2 Pitch", "LFO 3 -> OSC 3 Pitch" },
        { "LFO 4 -> Global Pitch", "LFO 4 -> OSC 1 Pitch", "LFO 4 -> OSC 2 Pitch", "LFO 4 -> OSC 3 Pitch" },
        { "EG 1 -> Global FM", "EG 1 -> OSC 1 FM", "EG 1 -> OSC 2 FM", "EG 1 -> OSC 3 FM" },
        { "EG 2 -> Global FM", "EG 2 -> OSC 1 FM", "EG 2 -> OSC 2 FM", "EG 2 -> OSC 3 FM" },
        { "LFO 1 -> Global FM", "LFO 1 -> OSC 1 FM", "LFO 1 -> OSC 2 FM", "LFO 1 -> OSC 3 FM" },
        { "LFO 2 -> Global FM", "LFO 2 -> OSC 1 FM", "LFO 2 -> OSC 2 FM", "LFO 2 -> OSC 3 FM" },
        { "LFO 3 -> Global FM", "LFO 3 -> OSC 1 FM", "LFO 3 -> OSC 2 FM", "LFO 3 -> OSC 3 FM" },
        { "LFO 4 -> Global FM", "LFO 4 -> OSC 1 FM", "LFO 4 -> OSC 2 FM", "LFO 4 -> OSC 3 FM" },
        { "EG 1 -> Global Vol.", "EG 1 -> OSC 1 Vol.", "EG 1 -> OSC 2 Vol.", "EG 1 -> OSC 3 Vol." },
        { "EG 2 -> Global Vol.", "EG 2 -> OSC 1 Vol.", "EG 2 -> OSC 2 Vol.", "EG 2 -> OSC 3 Vol." },
        { "LFO 1 -> Global Vol.", "LFO 1 -> OSC 1 Vol.", "LFO 1 -> OSC 2 Vol.", "LFO 1 -> OSC 3 Vol." },
        { "LFO 2 -> Global Vol.", "LFO 2 -> OSC 1 Vol.", "LFO 2 -> OSC 2 Vol.", "LFO 2 -> OSC 3 Vol." },
        { "LFO 3 -> Global Vol.", "LFO 3 -> OSC 1 Vol.", "LFO 3 -> OSC 2 Vol.", "LFO 3 -> OSC 3 Vol." },
        { "LFO 4 -> Global Vol.", "LFO 4 -> OSC 1 Vol.", "LFO 4 -> OSC 2 Vol.", "LFO 4 -> OSC 3 Vol." },
    };

    auto& p = *processor;
    // Both values used, 0.75 and 0.25, are exact in binary, so they can be compared without a
    // tolerance.
    float value = 0.75f;
    for (const auto& row : table)
    {
        const int amount = indexOf (row[0]);
        ASSERT_EQ (p.getPort (amount)->kind, vn::modulationAmountParameter) << row[0];
        p.setParameter (amount, value);
        EXPECT_EQ (p.getParameter (amount), value) << row[0];
        for (int t = 1; t <= 3; ++t)
            EXPECT_EQ (p.getParameter (indexOf (row[t])), value) << row[t];
        // Alternates from row to row, so a target that had been set by the row before would hold
        // the wrong value and fail.
        value = value == 0.75f ? 0.25f : 0.75f;
    }
}

// Structural changes arrive on any thread while the audio thread renders: wave-cell choices,
// quality, play mode and global amounts from a host thread during a run of chords. Meant for
// the ThreadSanitizer build; elsewhere it shows the output stays finite.
TEST_F (SynthProcessor, StructuralChangesFromAnotherThreadWhileRendering)
{
    auto& p = *processor;
    std::atomic<bool> done { false };
    // The names are looked up before the thread starts, so a missing one is reported from the
    // test's own thread and the loop does nothing but set parameters.
    const int cells[] = { indexOf ("OSC 1 Wave 1"), indexOf ("OSC 2 Wave 2"), indexOf ("LFO 1 Wave"), indexOf ("LFO 3 Wave") };
    const int quality = indexOf ("Quality"), playMode = indexOf ("Play Mode"), amount = indexOf ("LFO 1 -> Global Pitch");
    std::thread host ([&] {
        int k = 0;
        while (! done.load())
        {
            // Adding the parameter index shifts each cell's place in the cycle of 12 choices, so
            // the cells tend to hold different choices at the same moment.
            for (int c : cells)
                p.setParameter (c, stepValue ((k + c) % 12, 12));
            p.setParameter (quality, stepValue (k % 5, 5));
            p.setParameter (playMode, stepValue (k % 7 == 0 ? 1 : 0, 3));
            p.setParameter (amount, (k % 10) / 10.0f);
            ++k;
            std::this_thread::yield();
        }
    });

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    bool finite = true;
    // A chord starts every eighth block and is released five blocks later, so changes land on
    // held, released and silent voices. Block 8, for example, plays 60, 63 and 67 from sample 2.
    for (int b = 0; b < 120; ++b)
    {
        midi.clear();
        if (b % 8 == 0)
            for (int key : { 57, 60, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, key + b % 5, (juce::uint8) 100), b % 3);
        if (b % 8 == 5)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 7);
        render (p, buffer, midi);
        // Collected in a flag instead of asserted on the spot: a fatal assertion would return
        // while the thread is still joinable, and destroying it then ends the whole program.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }
    // Must come before the join, because the host thread only leaves its loop once it sees this
    // flag.
    done = true;
    host.join();
    EXPECT_TRUE (finite);
}

//==============================================================================
// MIDI

TEST (SynthProcessorMidi, PitchBendBytesGiveTheBend)
{
    // The two 7-bit parts form msb x 128 + lsb, with the centre at 8192. Below the centre the
    // distance is divided by 8192 and above it by 8191, so both ends reach exactly 1. For { 0, 96
    // } that is 12288 - 8192 = 4096, over 8191; for { 127, 63 } it is -1 over 8192.
    const struct
    {
        int lsb, msb;
        float bend;
    } cases[] = { { 0, 64, 0.0f }, { 0, 0, -1.0f }, { 127, 127, 1.0f }, { 0, 32, -0.5f }, { 0, 96, 4096.0f / 8191.0f },
                  { 1, 64, 1.0f / 8191.0f }, { 127, 63, -1.0f / 8192.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (vn::AudioProcessorPolyraAndPolyraLite::pitchBendValue (c.lsb, c.msb), c.bend) << c.lsb << " " << c.msb;
}

// Pitch bend becomes the pitch-bend signal from its sample on; the modulation wheel and channel
// pressure reach their macro's targets as controller offsets, which Master Volume's data (and
// so the master stage) includes.
TEST_F (SynthProcessor, ControllersReachThePitchBendSignalAndTheMacroTargets)
{
    auto& p = *processor;
    auto& s = *p.ports;
    const int masterVolume = indexOf ("Master Volume");
    // Slot 0 of macro 1 (the wheel) and slot 8 of macro 2 (pressure) on Master Volume, and no
    // other assignment.
    for (int slot = 0; slot < 32; ++slot)
        post (vn::IntEvent (vn::eventids::macroTargetRemoved, slot));
    // Clearing all 32 slots first removes whatever the default program assigned, so the offset on
    // Master Volume comes from this one slot.
    post (vn::IntEvent (vn::eventids::macroTargetAssigned, 0, masterVolume));
    p.setParameter (indexOf ("Macro1 Factor1"), 0.6f);
    p.setParameter (masterVolume, 1.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // The bend and the wheel arrive on different channels, 3 and 5, and both must take effect.
    // They are added out of time order, which is fine because a MidiBuffer keeps its events sorted
    // by sample position.
    midi.addEvent (juce::MidiMessage::pitchWheel (3, 0), 100);
    midi.addEvent (juce::MidiMessage::controllerEvent (5, 1, 127), 10);
    render (p, buffer, midi);
    // The bend changes inside the block, so the signal must be held per sample: still 0 at sample
    // 99 and fully down from sample 100 to the end.
    ASSERT_TRUE (s.pitchBend.perSample);
    EXPECT_EQ (s.pitchBend.data[99], 0.0f);
    EXPECT_EQ (s.pitchBend.data[100], -1.0f);
    EXPECT_EQ (s.pitchBend.data[255], -1.0f);
    // The numbers follow (2 x factor - 1) x controller: a factor of 0.6 with the wheel at 127 of
    // 127 adds 0.2 to 1.0. The parameter itself stays at 1.0, as the offset lives only in the
    // port.
    EXPECT_NEAR (s.masterVolume.read(), 1.2f, 1e-6f);
    EXPECT_EQ (p.getParameter (masterVolume), 1.0f);

    // The bend holds into the next block; the wheel back at 0 removes the offset, and pressure
    // through a slot of macro 2 with Factor 0.25 takes 0.5 x 0.5 off.
    post (vn::IntEvent (vn::eventids::macroTargetAssigned, 8, masterVolume));
    p.setParameter (indexOf ("Macro2 Factor1"), 0.25f);
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 0), 0);
    midi.addEvent (juce::MidiMessage::channelPressureChange (16, 64), 0);
    render (p, buffer, midi);
    // No bend event falls in this block, so the signal goes back to one constant that carries the
    // last value.
    EXPECT_FALSE (s.pitchBend.perSample);
    EXPECT_EQ (s.pitchBend.read(), -1.0f);
    // By the same rule the factor 0.25 gives -0.5, times 64/127, or about -0.252. That leaves
    // about 0.748 and shows that nothing of the wheel's 0.2 remains.
    EXPECT_NEAR (s.masterVolume.read(), 1.0f - 0.5f * 64.0f / 127.0f, 1e-6f);

    // A controller other than 1 is no wheel.
    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 127), 0);
    // 8192 is the centre of the 14-bit range. Because it arrives at sample 0, the whole block has
    // a bend of 0 and one constant read is enough.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 0);
    render (p, buffer, midi);
    EXPECT_NEAR (s.masterVolume.read(), 1.0f - 0.5f * 64.0f / 127.0f, 1e-6f);
    EXPECT_EQ (s.pitchBend.read(), 0.0f);
}

// A synth processor with a recording editor, to see what reaches the editor's ring.
class SynthWithEditor : public vn::AudioProcessor
{
public:
    // Keeps a reference only, so the log has to outlive the processor and any editor made from it.
    explicit SynthWithEditor (CallLog& l) : log (l) {}
    juce::AudioProcessorEditor* createEditor() override { return attachNewEditor (new vn::test::RecordingEditor (*this, log)); }
    CallLog& log;
};

TEST (SynthProcessorEditor, AGlobalAmountPushesItsTargetsButNotItself)
{
    // JUCE components need the message manager, which this object sets up. It is declared first so
    // that it outlives the editor and the processor.
    juce::ScopedJuceInitialiser_GUI gui;
    CallLog log;
    std::unique_ptr<SynthWithEditor> p (new SynthWithEditor (log));
    vn::AudioProcessorPolyraAndPolyraLite::initialise (p.get(), p.get());
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
    ASSERT_NE (editor, nullptr);
    // Drops whatever start-up and attaching the editor have recorded, so the next entries come
    // from the one parameter change.
    log.take();

    p->setParameter (indexOf ("LFO 2 -> Global FM"), 0.75f);
    // The order matters as well as the content: oscillator 1, 2, then 3. An entry for the global
    // amount itself would make the list longer and fail the comparison.
    const Log expected = { "ring.value(" + std::to_string (indexOf ("LFO 2 -> OSC 1 FM")) + ",0.75)",
                           "ring.value(" + std::to_string (indexOf ("LFO 2 -> OSC 2 FM")) + ",0.75)",
                           "ring.value(" + std::to_string (indexOf ("LFO 2 -> OSC 3 FM")) + ",0.75)" };
    EXPECT_EQ (log.take(), expected);
    EXPECT_EQ (p->getParameter (indexOf ("LFO 2 -> Global FM")), 0.75f);
    // The editor must go before its processor, which JUCE expects to have no active editor left
    // when it is destroyed.
    editor.reset();
}

// A stored program keeps each oscillator amount of its own: the oscillator amounts come after
// the global ones in host order, so applying the program leaves them as stored.
TEST_F (SynthProcessor, OscillatorAmountsOfAProgramWinOverTheirGlobalAmount)
{
    auto& p = *processor;
    // The global amount is set first because it overwrites all three targets; the other way round,
    // the 0.3 for oscillator 2 would be lost before it is stored.
    p.setParameter (indexOf ("EG 1 -> Global Pitch"), 0.75f);
    p.setParameter (indexOf ("EG 1 -> OSC 2 Pitch"), 0.3f);
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);

    // Restored into a new instance, so the values can only have come from the stored state.
    std::unique_ptr<vn::AudioProcessor> q (vn::createProcessor());
    q->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    EXPECT_EQ (q->getParameter (indexOf ("EG 1 -> Global Pitch")), 0.75f);
    EXPECT_EQ (q->getParameter (indexOf ("EG 1 -> OSC 1 Pitch")), 0.75f);
    EXPECT_EQ (q->getParameter (indexOf ("EG 1 -> OSC 2 Pitch")), 0.3f);
    EXPECT_EQ (q->getParameter (indexOf ("EG 1 -> OSC 3 Pitch")), 0.75f);
}

//==============================================================================
// Polyphony

TEST (SynthProcessorPolyphony, TheStoredSettingIsReadAsOneOfTheMenuCounts)
{
    // Anything that is not exactly a menu count gives 12. Spaces around the number are accepted,
    // but trailing letters are not; 7 lies within the range yet is not on the menu, and the last
    // text is too large for a 32-bit int.
    const struct
    {
        const char* text;
        int polyphony;
    } cases[] = { { "24", 24 }, { "1", 1 }, { "32", 32 }, { " 16 ", 16 }, { "0", 12 }, { "", 12 }, { "abc", 12 },
                  { "33", 12 }, { "64", 12 }, { "-4", 12 }, { "7", 12 }, { "8x", 12 }, { "99999999999", 12 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (vn::AudioProcessorPolyraAndPolyraLite::polyphonyFromSetting (c.text), c.polyphony) << c.text;
    }

    // Written before the processor is made, because the setting is read during start-up.
    vn::setSetting ("Polyphony", "24");
    std::unique_ptr<vn::AudioProcessor> p (vn::createProcessor());
    EXPECT_EQ (p->getPolyphony(), 24);
    // The voice pool is twice the polyphony: 24 gives 48 here, and the fallback of 12 gives 24
    // below.
    EXPECT_EQ (p->getVoicePoolSize(), 48);

    vn::setSetting ("Polyphony", "100");
    // A running instance takes up a changed setting only when told to read it again, and 100 then
    // falls back to 12.
    p->readPolyphonySetting();
    EXPECT_EQ (p->getPolyphony(), 12);
    EXPECT_EQ (p->getVoicePoolSize(), 24);
}

TEST_F (SynthProcessor, PolyphonyMenuSetsTheCountAndTheSetting)
{
    auto& p = *processor;
    // Menu items count from 1, so item 7 is at index 6 and means 24 voices.
    const int expected[] = { 1, 2, 4, 8, 12, 16, 24, 32 };
    for (int menu = 1; menu <= 8; ++menu)
    {
        post (vn::IntEvent (vn::eventids::polyphonyChoice, menu));
        EXPECT_EQ (p.getPolyphony(), expected[menu - 1]) << menu;
        EXPECT_EQ (p.getVoicePoolSize(), 2 * expected[menu - 1]) << menu;
        EXPECT_EQ (vn::getSetting ("Polyphony"), juce::String (expected[menu - 1])) << menu;
    }

    // Leaves the loop's last count of 32 for 24, which is not the fallback of 12 either, so a bad
    // choice that reset the count would be noticed below.
    post (vn::IntEvent (vn::eventids::polyphonyChoice, 7));
    EXPECT_EQ (p.getPolyphony(), 24);
    EXPECT_EQ (p.getVoicePoolSize(), 48);
    EXPECT_EQ (vn::getSetting ("Polyphony"), "24");

    // Outside the menu: the count stays, the setting is written again.
    vn::setSetting ("Polyphony", "garbage");
    for (int menu : { 0, 9, -1 })
    {
        // Called directly instead of through an event. The garbage written above makes the first
        // pass prove that the setting is really stored again from the current count.
        p.setPolyphonyChoice (menu);
        EXPECT_EQ (p.getPolyphony(), 24);
        EXPECT_EQ (vn::getSetting ("Polyphony"), "24");
    }
}

//==============================================================================
// Events

TEST_F (SynthProcessor, InitLoadsTheBuiltInSoundAndSelectsNoPreset)
{
    auto& p = *processor;
    // Moves a parameter and marks the document first, so that loading the initial sound has both
    // something to restore and a flag to clear.
    p.setParameter (indexOf ("Cutoff 1"), 0.123f);
    post (vn::ActionEvent (vn::eventids::loadInitPreset));

    EXPECT_EQ (p.getProgramName (0), "Init");
    EXPECT_EQ (p.getPresetManager()->getSelectedPresetHash(), "");
    EXPECT_EQ (p.getPresetManager()->getCurrentPresetHash(), "");
    EXPECT_FALSE (p.documentModified.load());

    // A second document loaded from the same built-in resource gives the expected values
    // independently of the processor.
    vn::Document init;
    const auto blob = vn::resources::find (vn::Document::initDocumentResource);
    ASSERT_TRUE (init.loadDocument (blob.data, blob.size));
    for (int i = 0; i < p.getNumParameters(); ++i)
    {
        // Stepped parameters are compared by index and continuous ones exactly; reserved
        // parameters without steps are left out.
        const auto* port = p.getPort (i);
        if (port->steps > 0)
            ASSERT_EQ (port->getStepIndex(), vn::stepIndexFromValue (init.getParameter (0, i), port->steps)) << i;
        else if (port->kind != vn::reservedParameter)
            ASSERT_EQ (p.getParameter (i), init.getParameter (0, i)) << i;
    }
}

TEST_F (SynthProcessor, ProfileFieldsAreQueuedForUpload)
{
    auto& p = *processor;
    auto& database = p.getPresetManager()->getDatabase();
    // The order is fixed by the event ids: the field at index f is changed by the id
    // profileFieldChanged + f, so the list and the ids must stay in step.
    const char* const keys[] = { "teaser", "image_hash", "website", "soundcloud", "facebook", "twitter" };
    for (int f = 0; f < 6; ++f)
        post (vn::StringEvent (vn::eventids::profileFieldChanged + f, juce::String ("value ") + juce::String (f)));
    // A second change of a field replaces the pending one.
    post (vn::StringEvent (vn::eventids::profileFieldChanged + 2, "https://example.org/it's"));

    std::map<juce::String, juce::String> queued;
    // The queue may hold other commands, so rows are filtered by command first. The fields are
    // gathered by key, whether they share one row or are spread over several.
    for (int i = 0; i < database.countQueueRows(); ++i)
    {
        const auto row = database.readQueueRow (i);
        if (! row.isCommand ("set_user_info"))
            continue;
        EXPECT_EQ (row.getValue1(), p.getPresetManager()->getUserName());
        for (const char* key : keys)
            if (row.hasParam (key))
            {
                // A field found twice means that the earlier value was still pending beside its
                // replacement.
                EXPECT_EQ (queued.count (key), 0u) << key;
                queued[key] = row.getParam (key);
            }
    }
    ASSERT_EQ (queued.size(), 6u);
    // Index 2 must hold the later value, with its apostrophe unchanged after passing through the
    // database. The other five keep their first value.
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ (queued[keys[f]], f == 2 ? juce::String ("https://example.org/it's") : "value " + juce::String (f)) << keys[f];
}

TEST_F (SynthProcessor, ALoadedPresetIsSelectedWithoutMovingThePage)
{
    auto& p = *processor;
    // Read before the event, as selecting a preset could otherwise turn the browser to the page
    // that contains it.
    const int page = p.getPresetManager()->getPage();
    post (vn::StringEvent (vn::eventids::presetLoaded, "0123456789abcdef0123456789abcdef"));
    EXPECT_EQ (p.getPresetManager()->getSelectedPresetHash(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (p.getPresetManager()->getPage(), page);
}
} // namespace

// Closes the region opened before the namespace; the two macros must stay paired, or the
// suppressed warning state would not be restored.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
