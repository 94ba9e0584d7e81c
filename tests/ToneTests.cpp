/*
 * Drives a single synthesizer voice through its ports and checks what it writes back. A root node
 * owns the port store; the fixtures write parameters and wave tables into it, makeTone builds a
 * voice on top, and each test then sends notes and renders blocks of at most 512 samples. Results
 * come from the destination blocks in the store or from the voice's inner nodes. Since later
 * renders write into the same ports, a test copies a block before it renders again. The larger
 * fixtures derive from the first one and refine its settings for wiring, note sequences and
 * audible output.
 */
#include "core/AudioNode.h"
#include "core/HostParameterList.h"
#include "core/ProcessorParameters.h"
#include "synth/PhaseModulation.h"
#include "synth/Tone.h"
#include "synth/WaveTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

namespace
{
using vn::EgWave;
using vn::Tone;

std::string num (int n) { return std::to_string (n); }

// New-law velocity factor of an amount x.
float newLaw (int velocity, float x) { return static_cast<float> (velocity - 64) * (2.0f * x - 1.0f) / 63.0f + 1.0f; }

// Compares representations rather than values, so 0.0 and -0.0 count as different and a NaN equals
// a NaN with the same bits. Tests that claim identical computation use this instead of ==.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

/*  A processor-like root (port store and DSP context) whose parameters make every source of the
    voice a moving per-sample signal: all oscillators and both LFOs play random tables, the three
    envelopes are in their attack ramps. Every modulation amount the voice reads sits where it
    does nothing (0.5; 0 for the oscillator volumes' envelope depths).
*/
struct ToneFixture : ::testing::Test
{
    // Must stay the first member: ports is a reference into it, and members are destroyed in
    // reverse order, so the voice goes before the root it was built on.
    std::unique_ptr<vn::AudioNode> root { std::make_unique<vn::AudioNode> (nullptr) };
    vn::AllPorts& ports { *root->ports };
    std::unique_ptr<Tone> tone;

    // Prepares parameters and tables only. No voice exists until a test or a derived SetUp calls
    // makeTone.
    void SetUp() override
    {
        // Slots 0 to 7 get seeds 100 to 107. Different contents make it visible when the wrong
        // slot is read, and fixed seeds make every run produce the same samples.
        for (int slot = 0; slot < 8; ++slot)
            fillRandom (ports.waveSlots[slot], 100u + static_cast<unsigned> (slot));
        // Envelopes: rising attack shapes (each a little different), full decay and loop.
        for (int e = 0; e < 3; ++e)
        {
            // Slopes are 1, 1.25 and 1.5. The ramp starts at -1 and reaches 1 at x = 1 / slope,
            // that is at 0.8 for the second envelope and about 0.67 for the third, where fmin
            // holds it at 1.
            const float slope = 1.0f + 0.25f * static_cast<float> (e);
            fillShape (ports.waveSlots[10 + 3 * e], [slope] (double x) { return static_cast<float> (std::fmin (1.0, slope * 2.0 * x - 1.0)); });
            fillShape (ports.waveSlots[11 + 3 * e], [] (double) { return 1.0f; });
            fillShape (ports.waveSlots[12 + 3 * e], [] (double) { return 1.0f; });
        }
        setNeutralAmounts();

        ports.quality.setStepIndex (2);
        ports.playMode.setStepIndex (0);
        ports.glideMode.setStepIndex (0);
        ports.activeModulationMode.setStepIndex (0);
        ports.unisonVoices.setStepIndex (1);  // 2 voices
        set (ports.unisonDetune, 0.3f);
        set (ports.unisonSpread, 0.4f);
        set (ports.unisonDamping, 0.5f);
        for (int n = 0; n < 3; ++n)
        {
            // Each oscillator n has its cells at indices 2n and 2n + 1. Both are switched on here;
            // step 0 is what the later tests use to turn a cell off.
            ports.cellMode[2 * n].setStepIndex (1);
            ports.cellMode[2 * n + 1].setStepIndex (1);
            set (ports.oscPitch[n].control, 0.5f);
            set (ports.oscDetune[n], 0.5f);
            set (ports.oscPan[n], 0.5f);
            set (ports.oscVolume[n].control, 0.8f);
            set (ports.oscCrossfade[n].control, 0.4f);
            set (ports.oscGlide[n], 0.0f);
            ports.oscRouting[n].setStepIndex (0);
        }
        for (int l = 0; l < 2; ++l)
        {
            ports.lfoMode[l].setStepIndex (1);
            ports.lfoSpeedType[l].setStepIndex (vn::OscSync::fixedRetrig);
            // The two LFOs run at different settings, 0.55 and 0.65, so their outputs can be told
            // apart.
            set (ports.lfoSpeed[l].control, 0.55f + 0.1f * static_cast<float> (l));
            set (ports.lfoLevel[l].control, 0.7f);
        }
        for (auto& f : ports.filters)
        {
            set (f.cutoff.control, 0.6f);
            set (f.resonance.control, 0.3f);
        }
        set (ports.volAttack, 0.3f);
        set (ports.volDecay, 0.3f);
        set (ports.volLoop, 0.3f);
        set (ports.volRelease, 0.2f);
        for (int e = 0; e < 2; ++e)
        {
            set (ports.egAttack[e], 0.25f + 0.05f * static_cast<float> (e));
            set (ports.egDecay[e], 0.3f);
            set (ports.egLoop[e], 0.3f);
            set (ports.egRelease[e], 0.2f);
        }
    }

    static void set (vn::PortBase<1, 1>& port, float v)
    {
        port.write (v);
        port.writeValue (v);
    }

    // The store port of a host parameter, by its name.
    vn::PortBase<1, 1>& parameter (const std::string& name)
    {
        // A name that leads to no store port throws, so the test using it fails with that name in
        // the message instead of dereferencing null.
        auto* port = vn::ProcessorParameters::storePort (ports, vn::HostParameterList::indexOf (name));
        if (port == nullptr)
            throw std::runtime_error ("no store port for " + name);
        return *port;
    }

    // Finds the modulation amounts by the " -> " in their host names and centres them. At 0.5 the
    // term 2x - 1 is zero, so a velocity amount, for instance, yields a factor of 1 for any
    // velocity. The exceptions below have to follow the loop, which would otherwise overwrite them
    // with 0.5.
    void setNeutralAmounts()
    {
        for (int i = 0; i < vn::ProcessorParameters::count; ++i)
        {
            // Not every parameter needs a store port. The null test comes first in the condition,
            // so entry is read only for parameters that have one.
            const auto* entry = vn::HostParameterList::find (i);
            auto* port = vn::ProcessorParameters::storePort (ports, i);
            if (port != nullptr && entry->name.find (" -> ") != std::string::npos)
                set (*port, 0.5f);
        }
        // An envelope depth on an oscillator's volume is neutral at 0.
        for (int n = 0; n < 3; ++n)
        {
            set (ports.volumeAmount[vn::volumeSourceEg1][n], 0.0f);
            set (ports.volumeAmount[vn::volumeSourceEg2][n], 0.0f);
        }
        // The resonance Key amounts are set directly because the loop works from host parameter
        // names and these are reached only through the filter's own port array.
        set (ports.filters[0].resonanceAmount[vn::filterSourceKey], 0.5f);
        set (ports.filters[1].resonanceAmount[vn::filterSourceKey], 0.5f);
    }

    // Block 0 of every unit at its neutral value for the mode: 0 where it adds, 1 where "Old"
    // multiplies by it.
    void setGlobalBlocks (int mode)
    {
        // The neutral value depends on the mode: a leftover 0 in a multiplying mode would silence
        // the destination, and a 1 in an adding mode would shift it.
        const float product = mode == 0 ? 0.0f : 1.0f;
        for (int n = 0; n < 3; ++n)
        {
            // Pitch, phase and LFO speed receive 0 in both modes, unlike the blocks that receive
            // product.
            ports.oscPitch[n].signal.setConstant (0.0f);
            ports.oscPhase[n].signal.setConstant (0.0f);
            ports.oscVolume[n].signal.setConstant (product);
            ports.oscCrossfade[n].signal.setConstant (product);
        }
        for (int l = 0; l < 2; ++l)
        {
            ports.lfoSpeed[l].signal.setConstant (0.0f);
            ports.lfoLevel[l].signal.setConstant (product);
        }
        for (auto& f : ports.filters)
        {
            f.cutoff.signal.setConstant (product);
            f.resonance.signal.setConstant (product);
        }
    }

    // One generator runs on through all three arrays, so the pyramid and phase tables are
    // independent noise and not derived from the drawn wave. That suffices where a test asks only
    // whether signals move or match; use fillShape where the sound itself matters.
    static void fillRandom (vn::WaveSlotPorts& s, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        for (auto& v : s.drawnWave.data)
            v = u (rng);
        for (auto& v : s.mipPyramid.data)
            v = u (rng);
        for (auto& v : s.phaseTables.data)
            v = u (rng);
    }

    // A wave from shape(x), x in [0, 1), with its pyramid and phase tables.
    static void fillShape (vn::WaveSlotPorts& s, const std::function<float (double)>& shape)
    {
        // Dividing by drawnSize keeps x below 1, so the last table entry is one step short of the
        // end of the cycle.
        for (int k = 0; k < vn::waveTables::drawnSize; ++k)
            s.drawnWave.data[k] = shape (static_cast<double> (k) / vn::waveTables::drawnSize);
        // The order is fixed: the phase tables are computed from the pyramid that this call fills.
        vn::waveTables::buildPyramid (s.drawnWave.data, s.mipPyramid.data);
        vn::waveTables::buildPhaseTables (s.mipPyramid.data, s.phaseTables.data);
    }

    // A fresh voice on voice output 0, its cells on slots 0-5 and its LFOs on slots 6 and 7.
    void makeTone()
    {
        // Destroys the old voice before the new one is constructed. Assignment alone would keep
        // both alive during construction, on the same root and the same output port.
        tone.reset();
        tone = std::make_unique<Tone> (root.get(), &ports.voiceOutput[0]);
        // Slot 2n + c belongs to cell c of oscillator n, so oscillator 1 cell 0 plays slot 2 and
        // oscillator 2 cell 1 plays slot 5.
        for (int n = 0; n < 3; ++n)
            for (int c = 0; c < 2; ++c)
                tone->setOscWave (n, c, ports.waveSlots[2 * n + c]);
        tone->setLfoWave (0, ports.waveSlots[6]);
        tone->setLfoWave (1, ports.waveSlots[7]);
    }

    // Copies the first n samples out, because the next renderBlock writes the port again. Reading
    // through sample() also covers blocks that hold a single constant value, which come out as n
    // equal samples.
    static std::vector<float> samples (const vn::PortBase<1, 512>& port, int n)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
            out.push_back (port.sample (i));
        return out;
    }
};

//==============================================================================
// The destination blocks the voice writes, one entry per row of the wiring table.
enum Destination
{
    // The order is relied upon: code adds an oscillator, filter or LFO index to the first member
    // of a group, as in pitch1 + n, and destinationNames uses the same positions. numDestinations
    // must stay last, since it sizes the result vectors.
    pitch1, pitch2, pitch3, fm1, fm2, fm3, volume1, volume2, volume3, crossfade1, crossfade2, crossfade3,
    cutoff1, cutoff2, resonance1, resonance2, lfoSpeed1, lfoSpeed2, lfo1, lfo2, eg1, eg2, numDestinations
};

// Indexed by Destination, so a new destination needs its name at the matching position.
const char* const destinationNames[] = { "pitch 1", "pitch 2", "pitch 3", "FM 1", "FM 2", "FM 3", "volume 1", "volume 2",
                                         "volume 3", "crossfade 1", "crossfade 2", "crossfade 3", "cutoff 1", "cutoff 2",
                                         "resonance 1", "resonance 2", "LFO 1 speed", "LFO 2 speed", "LFO 1", "LFO 2",
                                         "EG 1", "EG 2" };

// The moving sources a row's destination may depend on.
enum Source
{
    // The first four values equal the positions in the egLfo array of wiringRows, which lets a
    // loop index serve directly as a source. alterSource picks its port by the same numbers.
    fromEg1, fromEg2, fromLfo1, fromLfo2, fromOsc1, fromOsc2, numSources
};

// Indexed by Source and used only in failure messages.
const char* const sourceNames[] = { "EG 1", "EG 2", "LFO 1", "LFO 2", "OSC 1", "OSC 2" };

// One expectation: which destinations react to an amount, and which moving signals feed it. An
// empty changes set says the amount must have no effect at all, and then sources is not looked at.
struct WiringRow
{
    std::string amount;  // host parameter name, or "Key -> Res. {f}" for the resonance Key entry
    std::set<int> changes;
    // "First" means the smallest enumerator, because std::set is sorted. For { lfoSpeed1, lfo1 }
    // the speed block is the one examined.
    std::set<int> sources;  // with the amount moved, changing one of these changes the first destination
};

// Builds the full expected wiring, 128 rows. Names are put together from parts and have to match
// the host parameter names exactly, because they are later used to look up the ports.
std::vector<WiringRow> wiringRows()
{
    std::vector<WiringRow> rows;
    const char* egLfo[] = { "EG 1", "EG 2", "LFO 1", "LFO 2" };
    for (int n = 0; n < 3; ++n)
    {
        const auto osc = " -> OSC " + num (n + 1);
        for (int s = 0; s < 4; ++s)
        {
            const std::string from = egLfo[s];
            // For s = 2 and n = 1 this is "LFO 1 -> OSC 2 Pitch", expected to move pitch2 and to
            // follow fromLfo1.
            rows.push_back ({ from + osc + " Pitch", { pitch1 + n }, { s } });
            rows.push_back ({ from + osc + " FM", { fm1 + n }, { s } });
            rows.push_back ({ from + osc + " Vol.", { volume1 + n }, { s } });
            rows.push_back ({ from + osc + " Crossfade", { crossfade1 + n }, { s } });
        }
        // Velocity and key stay fixed during a note, so these rows name no moving source: the
        // destination must change with the amount but follow none of the six signals.
        rows.push_back ({ "Vel." + osc + " Vol.", { volume1 + n }, {} });
        rows.push_back ({ "Vel." + osc + " Crossfade", { crossfade1 + n }, {} });
        rows.push_back ({ "Keytrack" + osc + " Crossfade", { crossfade1 + n }, {} });
        // The processor-wide nodes carry LFO 3 and 4; the voice never reads them.
        rows.push_back ({ "LFO 3" + osc + " Pitch", {}, {} });
        rows.push_back ({ "LFO 4" + osc + " FM", {}, {} });
        rows.push_back ({ "LFO 3" + osc + " Vol.", {}, {} });
        rows.push_back ({ "LFO 4" + osc + " Crossfade", {}, {} });
    }
    rows.push_back ({ "OSC 1 -> OSC 2 FM", { fm2 }, { fromOsc1 } });
    rows.push_back ({ "OSC 1 -> OSC 3 FM", { fm3 }, { fromOsc1 } });
    rows.push_back ({ "OSC 2 -> OSC 3 FM", { fm3 }, { fromOsc2 } });
    for (int e = 0; e < 2; ++e)
    {
        const std::string eg = egLfo[e];
        // A product of envelope and oscillator follows both factors, so altering either one must
        // show in the FM block.
        rows.push_back ({ eg + " * OSC 1 -> OSC 2 FM", { fm2 }, { e, fromOsc1 } });
        rows.push_back ({ eg + " * OSC 1 -> OSC 3 FM", { fm3 }, { e, fromOsc1 } });
        rows.push_back ({ eg + " * OSC 2 -> OSC 3 FM", { fm3 }, { e, fromOsc2 } });
    }
    for (int f = 0; f < 2; ++f)
    {
        const auto cut = " -> Cutoff " + num (f + 1);
        const auto res = " -> Res. " + num (f + 1);
        rows.push_back ({ "Vel." + cut, { cutoff1 + f }, {} });
        rows.push_back ({ "Key" + cut, { cutoff1 + f }, {} });
        rows.push_back ({ "Vel." + res, { resonance1 + f }, {} });
        for (int s = 0; s < 4; ++s)
        {
            rows.push_back ({ egLfo[s] + cut, { cutoff1 + f }, { s } });
            rows.push_back ({ egLfo[s] + res, { resonance1 + f }, { s } });
        }
        rows.push_back ({ "Key" + res, {}, {} });  // resonance has no key tracking
        rows.push_back ({ "LFO 3" + cut, {}, {} });
        rows.push_back ({ "LFO 4" + res, {}, {} });
    }
    for (int l = 0; l < 2; ++l)
    {
        // An LFO's own output always depends on the LFO.
        const int self = fromLfo1 + l;
        const auto lfo = " -> LFO " + num (l + 1);
        // A new speed also alters the LFO's waveform, hence two destinations. The source check
        // looks at the speed block, which follows the envelope but not the LFO itself.
        rows.push_back ({ "EG 1" + lfo + " Speed", { lfoSpeed1 + l, lfo1 + l }, { fromEg1 } });
        rows.push_back ({ "EG 2" + lfo + " Speed", { lfoSpeed1 + l, lfo1 + l }, { fromEg2 } });
        // Velocity and key do not appear in the speed block, so their effect is expected in the
        // LFO output alone.
        rows.push_back ({ "Velocity" + lfo + " Speed", { lfo1 + l }, { self } });
        rows.push_back ({ "Key" + lfo + " Speed", { lfo1 + l }, { self } });
        rows.push_back ({ "Velocity" + lfo + " Level", { lfo1 + l }, { self } });
        // There is no destination entry for the level block. Level amounts are observed on the LFO
        // output, which follows both the envelope and the LFO.
        rows.push_back ({ "EG 1" + lfo + " Level", { lfo1 + l }, { fromEg1, self } });
        rows.push_back ({ "EG 2" + lfo + " Level", { lfo1 + l }, { fromEg2, self } });
        rows.push_back ({ "LFO 3" + lfo + " Speed", {}, {} });
        rows.push_back ({ "LFO 4" + lfo + " Level", {}, {} });
    }
    // LFO modulation between the two runs in one direction only, from LFO 1 to LFO 2, so there is
    // no mirrored pair of rows.
    rows.push_back ({ "LFO 1 -> LFO 2 Speed", { lfoSpeed2, lfo2 }, { fromLfo1 } });
    rows.push_back ({ "LFO 1 -> LFO 2 Level", { lfo2 }, { fromLfo1, fromLfo2 } });
    // The envelope follows itself here: velocity scales its output, while its shape still comes
    // from its own attack setting.
    rows.push_back ({ "Vel. -> EG 1", { eg1 }, { fromEg1 } });
    rows.push_back ({ "Vel. -> EG 2", { eg2 }, { fromEg2 } });
    return rows;
}

struct WiringFixture : ToneFixture
{
    // Two blocks let a difference show that appears only once state is carried from one block to
    // the next. The size must not exceed the 512 samples of a port.
    static constexpr int blockSize = 200;
    static constexpr int numBlocks = 2;

    // Every destination block over numBlocks blocks of one note (A4, velocity 100).
    std::vector<std::vector<float>> renderDestinations (int mode)
    {
        // Each render starts from a new voice and refilled global blocks. Results are compared bit
        // for bit, so phase or envelope state left from an earlier render would look like an
        // effect of the amount under test.
        makeTone();
        setGlobalBlocks (mode);
        // Both values are off centre on purpose. With velocity 64 the mode 0 factor is 1 for any
        // amount, and note 60 gives a key offset of 0 for cutoff and crossfade, so their rows
        // would show no change.
        tone->noteOn (69, 100, true, -1);
        std::vector<std::vector<float>> out (numDestinations);
        const int count = tone->unisonCount();
        for (int b = 0; b < numBlocks; ++b)
        {
            tone->renderBlock (blockSize);
            // Appends one block to the history of destination d. FM destinations receive one block
            // per unison voice, so with two voices they hold 800 values after two blocks where the
            // others hold 400.
            auto append = [&] (int d, const vn::PortBase<1, 512>& port) {
                const auto s = samples (port, blockSize);
                out[static_cast<size_t> (d)].insert (out[static_cast<size_t> (d)].end(), s.begin(), s.end());
            };
            for (int n = 0; n < 3; ++n)
            {
                append (pitch1 + n, ports.oscPitch[n].voiceSignal);
                // All counted unison voices go into the same history, so a change in just one of
                // them is noticed.
                for (int u = 0; u < count; ++u)
                    append (fm1 + n, ports.oscPhase[n].unisonSignals[u]);
                append (volume1 + n, ports.oscVolume[n].voiceSignal);
                append (crossfade1 + n, ports.oscCrossfade[n].voiceSignal);
            }
            for (int f = 0; f < 2; ++f)
            {
                append (cutoff1 + f, ports.filters[f].cutoff.voiceSignal);
                append (resonance1 + f, ports.filters[f].resonance.voiceSignal);
            }
            for (int l = 0; l < 2; ++l)
            {
                append (lfoSpeed1 + l, ports.lfoSpeed[l].voiceSignal);
                append (lfo1 + l, ports.lfoOutput[l]);
                append (eg1 + l, ports.egOutput[l]);
            }
            // Every source must move, or a row could pass without its path being there.
            for (const auto* source : { &ports.egOutput[0], &ports.egOutput[1], &ports.lfoOutput[0], &ports.lfoOutput[1],
                                        &ports.unisonOutput[0][0], &ports.unisonOutput[1][1] })
            {
                // A block holding one constant cannot prove a path. The oscillator entries
                // deliberately look at different unison voices of OSC 1 and OSC 2.
                EXPECT_TRUE (source->perSample);
                EXPECT_NE (source->sample (0), source->sample (blockSize - 1));
            }
        }
        return out;
    }

    // Changes one source's signal (and nothing that any neutral amount passes on), or undoes it.
    void alterSource (int source, bool altered)
    {
        // Indexed by Source. Each control alters its signal without appearing in the modulation
        // block beside it: the OSC 1 pitch knob, for example, must leave pitch 1 unchanged, since
        // the pitch rows do not list fromOsc1.
        vn::PortBase<1, 1>* const ports_[] = { &ports.egAttack[0], &ports.egAttack[1], &ports.lfoSpeed[0].control,
                                               &ports.lfoSpeed[1].control, &ports.oscPitch[0].control, &ports.oscPitch[1].control };
        auto& port = *ports_[source];
        if (altered)
        {
            saved = port.read();
            // Moves towards the middle of the range, so the value stays within 0 to 1: 0.25
            // becomes 0.35 and 0.65 becomes 0.55.
            set (port, saved < 0.5f ? saved + 0.1f : saved - 0.1f);
        }
        else
            set (port, saved);
    }
    // Holds one value only. Each change must be undone before the next, or the earlier setting is
    // lost.
    float saved = 0.0f;

    // Resolves a row's amount. The resonance Key entries are matched by name first and taken from
    // the filter ports; everything else goes through the host parameter lookup, which throws for a
    // name without a port.
    vn::PortBase<1, 1>& amountPort (const std::string& name)
    {
        for (int f = 0; f < 2; ++f)
            if (name == "Key -> Res. " + num (f + 1))
                return ports.filters[f].resonanceAmount[vn::filterSourceKey];
        return parameter (name);
    }
};

bool differs (const std::vector<std::vector<float>>& x, const std::vector<std::vector<float>>& y, int d)
{
    const auto& a = x[static_cast<size_t> (d)];
    const auto& b = y[static_cast<size_t> (d)];
    // Histories of unequal length count as different, which also keeps the loop below within both.
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (! sameBits (a[i], b[i]))
            return true;
    return false;
}

// Moving each amount the voice reads away from its neutral value changes its own destination
// block and no other, through its own sources; the LFO 3 and 4 amounts and the resonance Key
// entry change nothing.
TEST_F (WiringFixture, EachAmountMovesExactlyItsOwnDestination)
{
    for (int mode : { 0, 1 })
    {
        // The mode has to be set here as well as passed on: renderDestinations uses its argument
        // only to choose the neutral global blocks.
        ports.activeModulationMode.setStepIndex (mode);
        const auto base = renderDestinations (mode);
        // Confirms that the FM histories really cover more than one unison voice.
        EXPECT_EQ (tone->unisonCount(), 2);
        for (const auto& row : wiringRows())
        {
            auto& amount = amountPort (row.amount);
            const float neutral = amount.read();
            // 0.8 is away from both neutral values, 0.5 and 0, so one setting serves every row.
            set (amount, 0.8f);
            const auto moved = renderDestinations (mode);
            // Checks both directions: a listed destination has to change and every other one has
            // to stay bit-identical to the base render.
            for (int d = 0; d < numDestinations; ++d)
                EXPECT_EQ (differs (base, moved, d), row.changes.count (d) == 1)
                    << "mode " << mode << ": " << row.amount << " -> " << destinationNames[d];

            // The destination follows the row's own sources and no others.
            if (! row.changes.empty())
            {
                const int d = *row.changes.begin();
                for (int s = 0; s < numSources; ++s)
                {
                    // Compared against moved and not base, because the path passes nothing while
                    // its amount is neutral. With six sources, each row that changes something
                    // costs six further renders.
                    alterSource (s, true);
                    const auto altered = renderDestinations (mode);
                    alterSource (s, false);
                    EXPECT_EQ (differs (moved, altered, d), row.sources.count (s) == 1)
                        << "mode " << mode << ": " << row.amount << " from " << sourceNames[s];
                }
            }
            // Without this, the amount would still be active for the following rows and show up as
            // changes they did not cause.
            set (amount, neutral);
        }
    }
}

//==============================================================================
// OSC 1's current block is OSC 2's FM within the same block.
TEST_F (ToneFixture, Osc1ModulatesOsc2WithinTheBlock)
{
    ports.unisonVoices.setStepIndex (2);  // 3 voices
    constexpr int n = 300;

    makeTone();
    tone->noteOn (60, 90, true, -1);
    tone->renderBlock (n);
    // Taken as a copy before the second voice renders into the same ports. The last of the three
    // unison voices stands in for the carrier's sound.
    const auto plain = samples (ports.unisonOutput[1][2], n);

    // At full amount the FM block should be OSC 1's output unscaled, which allows an exact
    // comparison of samples below. Unison voice u of OSC 2 takes voice u of OSC 1.
    set (parameter ("OSC 1 -> OSC 2 FM"), 1.0f);
    makeTone();
    tone->noteOn (60, 90, true, -1);
    tone->renderBlock (n);
    for (int u = 0; u < 3; ++u)
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (ports.oscPhase[1].unisonSignals[u].sample (i), ports.unisonOutput[0][u].sample (i)) << u << " " << i;
    EXPECT_FALSE (ports.oscPhase[0].unisonSignals[0].perSample);  // OSC 1 itself unmodulated
    const auto modulated = samples (ports.unisonOutput[1][2], n);
    int differing = 0;
    for (int i = 0; i < n; ++i)
        differing += plain[static_cast<size_t> (i)] != modulated[static_cast<size_t> (i)] ? 1 : 0;
    // Individual samples may coincide even when the phase is modulated, so more than half of them
    // differing is enough.
    EXPECT_GT (differing, n / 2);
}

//==============================================================================
// The voice computes the FM block of an oscillator's first unison voice and gives the others
// a copy: each must hold, bit for bit, what a node of its own makes from the same ports (OSC 1
// takes no oscillator FM, so its blocks stay as the FM nodes left them).
TEST_F (ToneFixture, EveryUnisonVoiceGetsTheFmBlockItsOwnNodeWouldMake)
{
    ports.unisonVoices.setStepIndex (3);  // 4 voices
    // Four different amounts, none neutral, so that swapping two sources or two amounts would
    // alter the sum.
    set (ports.fmAmount[vn::pitchSourceEg1][0], 0.7f);
    set (ports.fmAmount[vn::pitchSourceEg2][0], 0.45f);
    set (ports.fmAmount[vn::pitchSourceLfo1][0], 0.6f);
    set (ports.fmAmount[vn::pitchSourceLfo2][0], 0.3f);
    makeTone();
    ASSERT_EQ (tone->unisonCount(), 4);
    tone->noteOn (57, 100, true, -1);

    auto reference = std::make_unique<vn::Port<1, 512, 0>>();
    // The stand-alone node reads the very ports the voice uses but writes to reference, so it
    // cannot disturb the blocks it is compared with.
    const vn::PhaseModulation::PortRecord record { &ports.oscPhase[0].signal,
                                                   &ports.egOutput[0], &ports.fmAmount[vn::pitchSourceEg1][0],
                                                   &ports.egOutput[1], &ports.fmAmount[vn::pitchSourceEg2][0],
                                                   &ports.lfoOutput[0], &ports.fmAmount[vn::pitchSourceLfo1][0],
                                                   &ports.lfoOutput[1], &ports.fmAmount[vn::pitchSourceLfo2][0],
                                                   reference.get() };
    vn::PhaseModulation node (root.get(), record);
    // A full block, an odd size, a single sample and a medium size in a row, with both sides
    // keeping their state from block to block.
    for (int n : { 512, 37, 1, 200 })
    {
        tone->renderBlock (n);
        // Has to run after the voice, because it reads the envelope and LFO blocks that
        // renderBlock has just written.
        node.process (n);
        // Rules out a match between blocks that are merely constant.
        ASSERT_TRUE (reference->perSample);
        for (int u = 0; u < 4; ++u)
        {
            const auto& block = ports.oscPhase[0].unisonSignals[u];
            ASSERT_EQ (block.perSample, reference->perSample) << u;
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (block.sample (i), reference->sample (i))) << "voice " << u << " sample " << i;
        }
    }
}

//==============================================================================
// Note sequences in the three play modes against their effects on the voice.
struct SequenceFixture : ToneFixture
{
    // The effect a call leaves on all three envelopes, read straight after the call. The pending
    // stage is still visible then; rendering would move the envelopes on.
    enum Envelope
    {
        started,    // from 0 (retrigger)
        restarted,  // soft restart from the current level
        released,
        running     // none of the above since the last block
    };

    // One call and the complete state expected after it. For '-' the note and velocity are those
    // of the held key to return to, with -1 meaning none; retrigger and previousNote matter only
    // for '+'.
    struct Step
    {
        char call;  // '+' noteOn, '-' noteOff, 'x' allNotesOff
        int note, velocity;
        bool retrigger;
        int previousNote;
        // Expected afterwards:
        int heldKeys;
        Envelope envelope;
        int egVelocity;        // velocity whose factor EG 1 and EG 2 hold
        int volumeVelocity;    // velocity whose factor the oscillator volumes hold
        int glideTarget;       // note the pitch sits on or glides to
        bool glides;
        bool lfoRestart;
        int keyNote, keyVelocity;  // note and velocity the cutoff and crossfade track
    };

    // The steps run in order on one voice, so each expectation builds on the state left by the
    // steps before it.
    struct Sequence
    {
        const char* label;
        int playMode;
        std::vector<Step> steps;
    };

    // Envelope and volume amounts differ so that their factors do too. For velocity 100 they are
    // 36 * 0.8 / 63 + 1 = 1.457 and 36 * 0.6 / 63 + 1 = 1.343.
    static constexpr float egAmount = 0.9f, volumeAmount = 0.8f, keyAmount = 1.0f, cutoffVelocityAmount = 0.7f;

    void SetUp() override
    {
        // Comes first, because the base version resets the amounts to neutral and the glide to 0,
        // which would undo the settings below.
        ToneFixture::SetUp();
        for (int e = 0; e < 2; ++e)
            set (ports.velocityToEg[e], egAmount);
        for (int n = 0; n < 3; ++n)
        {
            set (ports.volumeAmount[vn::volumeSourceVelocity][n], volumeAmount);
            set (ports.crossfadeAmount[vn::crossfadeSourceKeytrack][n], keyAmount);
            set (ports.crossfadeAmount[vn::crossfadeSourceVelocity][n], cutoffVelocityAmount);
            set (ports.oscGlide[n], 0.3f);
        }
        for (auto& f : ports.filters)
        {
            set (f.cutoffAmount[vn::filterSourceKey], keyAmount);
            set (f.cutoffAmount[vn::filterSourceVelocity], cutoffVelocityAmount);
            set (f.resonanceAmount[vn::filterSourceVelocity], cutoffVelocityAmount);
            set (f.resonanceAmount[vn::filterSourceKey], keyAmount);  // wired, never read
        }
    }

    // Plays one sequence on a new voice, checking the voice's inner nodes after every call and
    // before anything more is rendered.
    void run (const Sequence& sequence)
    {
        SCOPED_TRACE (sequence.label);
        ports.playMode.setStepIndex (sequence.playMode);
        makeTone();
        int index = 0;
        for (const auto& s : sequence.steps)
        {
            SCOPED_TRACE ("step " + num (index++));
            // Lets the voice work off what the previous call left pending, so that "running" means
            // nothing new was requested. It also moves the LFOs on, which makes a restart to phase
            // 0 detectable.
            tone->renderBlock (128);
            // Captured between render and call: a call that does not restart the LFOs must leave
            // these phases exactly as they are.
            double lfoPhase[2] = { tone->lfos[0]->phase, tone->lfos[1]->phase };
            if (s.call == '+')
                tone->noteOn (s.note, s.velocity, s.retrigger, s.previousNote);
            else if (s.call == '-')
                tone->noteOff (s.note, s.velocity);
            else
                tone->allNotesOff();

            EXPECT_EQ (tone->getHeldKeys(), s.heldKeys);
            for (auto* env : { tone->volumeEnvelope.get(), tone->envelopes[0].get(), tone->envelopes[1].get() })
            {
                // At most one of the three conditions holds. For running all of them must be
                // false.
                EXPECT_EQ (env->stage == EgWave::attackSetUp, s.envelope == started);
                EXPECT_EQ (env->stage == EgWave::rampSetUp, s.envelope == restarted);
                EXPECT_EQ (env->releaseRequested, s.envelope == released);
            }
            // The volume envelope's scale does not depend on velocity. EG 1 and EG 2 multiply the
            // same 0.5 by their velocity factor; for velocity 30 that is (-34 * 0.8 / 63 + 1) *
            // 0.5, about 0.284.
            EXPECT_EQ (tone->volumeEnvelope->levelScale, 0.5f);
            for (int e = 0; e < 2; ++e)
                EXPECT_EQ (tone->envelopes[e]->levelScale, newLaw (s.egVelocity, egAmount) * 0.5f);
            for (int n = 0; n < 3; ++n)
            {
                EXPECT_EQ (tone->volumeModulations[n]->velocityFactor, newLaw (s.volumeVelocity, volumeAmount));
                const auto& pitch = *tone->pitchModulations[n];
                EXPECT_EQ (pitch.glideSamples > 0, s.glides);
                // The end of the glide in octaves: the present offset plus all steps still to
                // come. Times 12 and added to baseNote it gives the target note, whether the glide
                // has just begun or is partly done.
                const double target = pitch.glideOffset + (pitch.glideSamples > 0 ? pitch.glideStep * pitch.glideSamples : 0.0);
                EXPECT_NEAR (pitch.baseNote + 12.0 * target, s.glideTarget, 1e-3);
                const auto& crossfade = *tone->crossfadeModulations[n];
                // The key offset is the distance from note 60 in octaves divided by 8.5, so note
                // 64 gives 4 / 12 / 8.5 = 0.039. keyAmount is 1, which leaves it unscaled.
                EXPECT_FLOAT_EQ (crossfade.keyOffset, (s.keyNote - 60) / 12.0f / 8.5f);
                EXPECT_FLOAT_EQ (crossfade.velocityOffset, (newLaw (s.keyVelocity, cutoffVelocityAmount) - 1.0f));
            }
            for (int l = 0; l < 2; ++l)
            {
                if (s.lfoRestart)
                {
                    EXPECT_EQ (tone->lfos[l]->phase, 0.0);
                    EXPECT_EQ (tone->lfos[l]->note, s.note);
                    EXPECT_EQ (tone->lfoLevelModulations[l]->velocityFactor, 1.0f);  // amount at 0.5
                }
                else
                    EXPECT_EQ (tone->lfos[l]->phase, lfoPhase[l]);
            }
            for (int f = 0; f < 2; ++f)
            {
                // The cutoff smoothers are reset by the same notes that restart the LFOs, and by
                // no other call.
                EXPECT_EQ (tone->cutoffSmoothers[f]->resetState == 1, s.lfoRestart);
                EXPECT_FLOAT_EQ (tone->cutoffModulations[f]->keyOffset, (s.keyNote - 60) / 12.0f / 8.5f);
                EXPECT_FLOAT_EQ (tone->cutoffModulations[f]->velocityOffset, newLaw (s.keyVelocity, cutoffVelocityAmount) - 1.0f);
                EXPECT_FLOAT_EQ (tone->resonanceModulations[f]->velocityOffset, newLaw (s.keyVelocity, cutoffVelocityAmount) - 1.0f);
                // Stays 0 although SetUp gave the Key amount its full value.
                EXPECT_EQ (tone->resonanceModulations[f]->keyOffset, 0.0f);
            }
            EXPECT_EQ (tone->getNote(), s.call == '+' ? s.note : tone->getNote());
        }
    }
};

TEST_F (SequenceFixture, PolyMonoAndLegatoKeys)
{
    // Values follow the field order of Step. In the second Mono step, note 67 at velocity 30
    // soft-restarts the envelopes, takes over the velocity factors and glides the pitch, while the
    // LFOs run on and cutoff tracking stays with 60 and 100. The same key in Legato leaves
    // envelopes and factors alone too, and in Poly each note starts everything.
    const Sequence sequences[] = {
        { "Poly", 0,
          { { '+', 60, 100, true, -1, 1, started, 100, 100, 60, false, true, 60, 100 },
            { '-', -1, 0, false, 0, 0, released, 100, 100, 60, false, false, 60, 100 },
            // The voice taken again, gliding from the note before.
            { '+', 64, 40, true, 60, 1, started, 40, 40, 64, true, true, 64, 40 },
            { 'x', 0, 0, false, 0, 0, released, 40, 40, 64, true, false, 64, 40 } } },
        { "Mono", 1,
          { { '+', 60, 100, true, -1, 1, started, 100, 100, 60, false, true, 60, 100 },
            { '+', 67, 30, false, 60, 2, restarted, 30, 30, 67, true, false, 60, 100 },
            { '+', 72, 50, false, 67, 3, restarted, 50, 50, 72, true, false, 60, 100 },
            // 72 released: back to 67 with its velocity.
            { '-', 67, 30, false, 0, 2, restarted, 30, 30, 67, true, false, 60, 100 },
            // A release with no key to return to while keys are held changes nothing else.
            { '-', -1, 0, false, 0, 1, running, 30, 30, 67, true, false, 60, 100 },
            { '-', -1, 0, false, 0, 0, released, 30, 30, 67, true, false, 60, 100 } } },
        { "Legato", 2,
          { { '+', 60, 100, true, -1, 1, started, 100, 100, 60, false, true, 60, 100 },
            { '+', 67, 30, false, 60, 2, running, 100, 100, 67, true, false, 60, 100 },
            { '-', 60, 100, false, 0, 1, running, 100, 100, 60, true, false, 60, 100 },
            { '-', -1, 0, false, 0, 0, released, 100, 100, 60, true, false, 60, 100 },
            // A first key again after the release starts the envelopes.
            { '+', 62, 80, true, 60, 1, started, 80, 80, 62, true, true, 62, 80 } } },
    };
    for (const auto& s : sequences)
        run (s);
}

// A key released back to a held one glides in the constant time, even under "time per octave".
TEST_F (ToneFixture, GlideBackToAHeldKeyTakesTheConstantTime)
{
    // Legato play with "time per octave" glide: the noteOn has to follow the glide mode, the
    // return to a held key must not.
    ports.playMode.setStepIndex (2);
    ports.glideMode.setStepIndex (1);
    for (int n = 0; n < 3; ++n)
        set (ports.oscGlide[n], 0.3f);
    makeTone();
    tone->noteOn (60, 100, true, -1);
    tone->renderBlock (64);
    tone->noteOn (84, 100, false, 60);
    const auto& pitch = *tone->pitchModulations[2];
    // From 60 to 84 is two octaves, so twice the glide time is expected. Truncating the time to
    // whole samples loses less than one sample per octave, hence the tolerance of 2.
    const int perOctave = static_cast<int> (pitch.glideTime());
    EXPECT_NEAR (pitch.glideSamples, 2 * perOctave, 2);
    tone->renderBlock (64);
    tone->noteOff (60, 100);
    // Exactly one glide time, whatever the distance. The reference to the pitch node stays valid
    // because the voice has not been rebuilt.
    EXPECT_EQ (pitch.glideSamples, perOctave);
    EXPECT_EQ (tone->getHeldKeys(), 1);
}

TEST_F (ToneFixture, VelocityLawInBothModes)
{
    makeTone();
    // A port outside the store: velocityFactor works with whatever amount it is handed.
    vn::Port<1, 1, 0> amount;
    struct Row
    {
        int mode;
        float x;
        int velocity;
        float factor;
    };
    // Mode 0 pivots on velocity 64, where the factor is 1 for any amount. Mode 1 never exceeds 1:
    // above 0.5 it falls away from velocity 127, below 0.5 from velocity 1. Amounts 0.75 and 0.25
    // at velocity 64 therefore both give 63 * 0.5 / 126 below 1, which is 0.75.
    const Row rows[] = {
        { 0, 1.0f, 64, 1.0f },  { 0, 1.0f, 127, 2.0f }, { 0, 1.0f, 1, 0.0f },   { 0, 0.0f, 127, 0.0f },
        { 0, 0.75f, 100, (36.0f * 0.5f) / 63.0f + 1.0f }, { 0, 0.5f, 5, 1.0f },
        { 1, 1.0f, 127, 1.0f }, { 1, 1.0f, 1, 0.0f },   { 1, 0.75f, 64, (-63.0f * 0.5f) / 126.0f + 1.0f },
        { 1, 0.0f, 1, 1.0f },   { 1, 0.0f, 127, 0.0f }, { 1, 0.25f, 64, (63.0f * -0.5f) / 126.0f + 1.0f },
    };
    for (const auto& r : rows)
    {
        // The voice is built only once, so a mode change has to reach velocityFactor without a
        // rebuild.
        ports.activeModulationMode.setStepIndex (r.mode);
        amount.write (r.x);
        EXPECT_FLOAT_EQ (tone->velocityFactor (r.velocity, amount), r.factor) << r.mode << " " << r.x << " " << r.velocity;
    }
}

//==============================================================================
// One note through the whole graph: a sine on OSC 1 cell A, bypassing the filters.
struct SineFixture : ToneFixture
{
    void SetUp() override
    {
        // The base settings come first; everything after them removes movement until a single
        // steady sine is left.
        ToneFixture::SetUp();
        fillShape (ports.waveSlots[0], [] (double x) { return static_cast<float> (std::sin (2.0 * M_PI * x)); });
        // Overwrites the attack, decay and loop shapes of all three envelopes with a constant 1,
        // so the level of a held note does not vary.
        for (int e = 0; e < 3; ++e)
            for (int s = 0; s < 3; ++s)
                fillShape (ports.waveSlots[10 + 3 * e + s], [] (double) { return 1.0f; });
        set (ports.volAttack, 0.0f);
        ports.quality.setStepIndex (4);
        ports.unisonVoices.setStepIndex (0);
        // Switches off cell B of OSC 1, and the loop does the same for both cells of OSC 2 and OSC
        // 3.
        ports.cellMode[1].setStepIndex (0);
        for (int c = 2; c < 6; ++c)
            ports.cellMode[c].setStepIndex (0);
        ports.lfoMode[0].setStepIndex (0);
        ports.lfoMode[1].setStepIndex (0);
        ports.oscRouting[0].setStepIndex (vn::FilterOscGroup::bypass);
        // Mode 0 matches the modulation mode the base SetUp selected.
        setGlobalBlocks (0);
        makeTone();
    }

    // Renders count samples in blocks of the given size; returns left and right.
    void render (int count, int block, std::vector<float>& left, std::vector<float>& right)
    {
        // Appends to the vectors without clearing them. The last block takes what remains: 44100
        // samples in blocks of 256 end with one of 68.
        for (int done = 0; done < count; done += block)
        {
            const int n = std::min (block, count - done);
            tone->renderBlock (n);
            const auto& out = ports.voiceOutput[0];
            for (int i = 0; i < n; ++i)
            {
                // A block that is not per-sample holds a single value, which then serves for both
                // sides.
                left.push_back (out.perSample ? out.channel[0][i] : out.data[0]);
                right.push_back (out.perSample ? out.channel[1][i] : out.data[0]);
            }
        }
    }
};

TEST_F (SineFixture, FundamentalCentrePanAndSilenceAfterRelease)
{
    // One second of sound is rendered, long enough to measure the frequency to about one part in a
    // million.
    constexpr int rate = 44100;
    tone->noteOn (69, 127, true, -1);
    std::vector<float> left, right;
    render (rate, 256, left, right);
    EXPECT_FALSE (tone->isFinished());

    // Rising zero crossings after the first 0.1 s, placed by linear interpolation.
    std::vector<double> crossings;
    float peak = 0.0f;
    // Skipping the first 4410 samples leaves out the onset and also makes left[i - 1] valid from
    // the start.
    for (size_t i = rate / 10; i < left.size(); ++i)
    {
        peak = std::max (peak, std::abs (left[i]));
        // The sample before is strictly negative and the current one is not, so the divisor cannot
        // be zero. With -0.02 followed by 0.04 the crossing lies 0.02 / 0.06, a third of a sample,
        // after i - 1.
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
            crossings.push_back (static_cast<double> (i - 1) + left[i - 1] / (left[i - 1] - left[i]));
    }
    // About 396 crossings are expected in 0.9 s at 440 Hz. This also ensures that front() and
    // back() exist below.
    ASSERT_GT (crossings.size(), 300u);
    // N crossings enclose N - 1 periods, hence the subtraction.
    const double measured = (crossings.size() - 1) * static_cast<double> (rate) / (crossings.back() - crossings.front());
    // The pitch node turns 0 octaves into the table's 2^0 = 1.0000052.
    const double expected = ports.oscPitch[0].voiceSignal.sample (0) * static_cast<double> (root->math->noteFrequency[69]);
    EXPECT_FLOAT_EQ (ports.oscPitch[0].voiceSignal.sample (0), root->math->fastExp2 (0.0f));
    EXPECT_NEAR (measured, expected, 1e-6 * expected);
    // The tolerance is tighter than the table's own deviation of 5.2 parts per million, so a
    // result of exactly 440 Hz would fail.
    EXPECT_NEAR (measured, 440.0 * 1.0000052, 2e-6 * 440.0);
    EXPECT_GT (peak, 0.5f);

    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (left[i], right[i]) << i;

    tone->noteOff (-1, 0);
    std::vector<float> tailLeft, tailRight;
    int blocks = 0;
    // Bounded at 344 blocks, about two seconds, so a voice that never finishes fails the test
    // instead of hanging it.
    while (! tone->isFinished() && blocks < 2 * rate / 256)
    {
        tailLeft.clear();
        tailRight.clear();
        render (256, 256, tailLeft, tailRight);
        ++blocks;
    }
    EXPECT_TRUE (tone->isFinished());
    std::vector<float> after, afterRight;
    // A finished voice may still be rendered and then has to deliver exact zeros, not just very
    // small values.
    render (4096, 256, after, afterRight);
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ (after[i], 0.0f) << i;
    EXPECT_TRUE (tone->isFinished());
}

// Each oscillator reaches the output through its own volume, pan and routing.
TEST_F (SineFixture, EachOscillatorThroughItsOwnVolumePanAndRouting)
{
    // Filtered oscillators lose nearly all of a 440 Hz sine.
    for (auto& f : ports.filters)
    {
        // A closed low-pass makes a wrong routing show up as a much too small peak.
        f.type.setStepIndex (vn::FilterWrapper::lowPass24);
        set (f.cutoff.control, 0.0f);
    }
    for (int n = 0; n < 3; ++n)
    {
        SCOPED_TRACE (n);
        for (int o = 0; o < 3; ++o)
        {
            // Oscillator n gets its own volume, hard left and bypass; the others get volume 0,
            // hard right and a filter. If n used a neighbour's setting, the sound would vanish,
            // appear on the right or be filtered away.
            ports.cellMode[2 * o].setStepIndex (o == n ? 1 : 0);
            set (ports.oscVolume[o].control, o == n ? 0.8f : 0.0f);
            set (ports.oscPan[o], o == n ? 0.0f : 1.0f);
            ports.oscRouting[o].setStepIndex (o == n ? vn::FilterOscGroup::bypass : vn::FilterOscGroup::filter1Only);
        }
        makeTone();
        // Has to follow makeTone, which binds each oscillator to its regular slots; only slot 0
        // holds the sine.
        tone->setOscWave (n, 0, ports.waveSlots[0]);
        tone->noteOn (69, 64, true, -1);
        std::vector<float> left, right;
        render (8192, 512, left, right);
        float peak = 0.0f;
        // Measures the second half only, after the onset.
        for (size_t i = 4096; i < left.size(); ++i)
        {
            peak = std::max (peak, std::abs (left[i]));
            ASSERT_EQ (right[i], 0.0f) << i;
        }
        // Hard left is sqrt 2 at volume 0.8 and full envelope.
        EXPECT_NEAR (peak, 0.8f * std::sqrt (2.0f), 0.02f);
    }
}

// A retriggered note starts like one on a fresh voice: filters, smoothers, envelopes and the
// oscillator phase all start again (one unison voice starts at phase 0).
TEST_F (SineFixture, RetriggerStartsLikeAFreshVoice)
{
    // Sends the sound through a resonant filter, so that any filter memory surviving the retrigger
    // would be audible in the samples.
    ports.oscRouting[0].setStepIndex (vn::FilterOscGroup::filter1Only);
    ports.filters[0].type.setStepIndex (vn::FilterWrapper::lowPass24);
    set (ports.filters[0].cutoff.control, 0.4f);
    set (ports.filters[0].resonance.control, 0.8f);
    std::vector<float> fresh, freshRight, again, againRight, skipped, skippedRight;
    tone->noteOn (50, 90, true, -1);
    render (1024, 256, fresh, freshRight);

    makeTone();
    // A different note and velocity, played for 3000 samples, leaves every part of the voice in a
    // state unlike a fresh one. The next noteOn arrives while this note is still held.
    tone->noteOn (57, 120, true, -1);
    render (3000, 500, skipped, skippedRight);
    tone->noteOn (50, 90, true, -1);
    // Uses the same block size as the reference, so work done once per block falls on the same
    // samples.
    render (1024, 256, again, againRight);
    for (size_t i = 0; i < fresh.size(); ++i)
    {
        ASSERT_EQ (again[i], fresh[i]) << i;
        ASSERT_EQ (againRight[i], freshRight[i]) << i;
    }
}

TEST_F (SineFixture, FadeOutSilencesWithinFiftyMilliseconds)
{
    tone->noteOn (57, 100, true, -1);
    std::vector<float> left, right;
    // A tenth of a second of held sound comes first, so the fade begins from a sounding voice.
    render (4410, 441, left, right);
    tone->noteOff (-1, 0);
    tone->fadeOut();
    left.clear();
    right.clear();
    // 2205 samples are 50 ms at 44.1 kHz. The additional 256 are the ones that must be exactly
    // zero.
    render (2205 + 256, 256, left, right);
    EXPECT_TRUE (tone->isFinished());
    for (size_t i = 2205; i < left.size(); ++i)
        ASSERT_EQ (left[i], 0.0f) << i;
}

//==============================================================================
TEST_F (ToneFixture, AVoiceThatNeverPlayedIsFinishedAndSilent)
{
    makeTone();
    EXPECT_TRUE (tone->isFinished());
    EXPECT_EQ (tone->getHeldKeys(), 0);
    tone->renderBlock (256);
    for (int n = 0; n < 3; ++n)
    {
        // Without a note the volume is one constant 0 per block, not a run of computed zeros.
        EXPECT_FALSE (ports.oscVolume[n].voiceSignal.perSample);
        EXPECT_EQ (ports.oscVolume[n].voiceSignal.data[0], 0.0f);
    }
    const auto& out = ports.voiceOutput[0];
    for (int i = 0; i < (out.perSample ? 256 : 1); ++i)
    {
        ASSERT_EQ (out.channel[0][i], 0.0f);
        ASSERT_EQ (out.channel[1][i], 0.0f);
    }
    EXPECT_TRUE (tone->isFinished());
}

TEST_F (ToneFixture, UnisonCountWithDampingAtZeroRendersOnlyTheCountedVoices)
{
    struct Row
    {
        int step;
        float damping;
        int count;
    };
    // A step stands for step + 1 voices. With damping at 0 the settings for 3 and 15 voices fall
    // back to a single one while 4 and 16 remain; at damping 0.5 three voices stay three.
    const Row rows[] = { { 2, 0.0f, 1 }, { 3, 0.0f, 4 }, { 2, 0.5f, 3 }, { 0, 0.0f, 1 }, { 15, 0.0f, 16 }, { 14, 0.0f, 1 } };
    for (const auto& r : rows)
    {
        ports.unisonVoices.setStepIndex (r.step);
        set (ports.unisonDamping, r.damping);
        makeTone();
        EXPECT_EQ (tone->unisonCount(), r.count);
        tone->noteOn (64, 100, true, -1);
        // Sentinels in the FM blocks of the voices beyond the count: their nodes must not run.
        for (int n = 0; n < 3; ++n)
            for (int u = r.count; u < 16; ++u)
                ports.oscPhase[n].unisonSignals[u].setConstant (7.0f);
        tone->renderBlock (128);
        for (int n = 0; n < 3; ++n)
            for (int u = 0; u < 16; ++u)
            {
                // The ports are shared by all rows, so outputs left per-sample by a larger count
                // must turn constant again, as for 15 voices when the last row follows the one
                // with 16.
                EXPECT_EQ (ports.unisonOutput[n][u].perSample, u < r.count) << r.step << " " << n << " " << u;
                if (u >= r.count)
                    EXPECT_EQ (ports.oscPhase[n].unisonSignals[u].data[0], 7.0f);
            }
    }
}

// Cutoff tracks the key at (2k - 1)((note - 60) / 12) / 8.5; resonance has no key tracking.
TEST_F (ToneFixture, CutoffKeyTrackingAndNoneOnResonance)
{
    // One amount on each side of the centre. Note 96 is three octaves above 60, giving offsets of
    // 3 / 8.5 = 0.353 and -0.5 * 3 / 8.5 = -0.176.
    for (float k : { 1.0f, 0.25f })
    {
        for (auto& f : ports.filters)
        {
            set (f.cutoffAmount[vn::filterSourceKey], k);
            // Full amount on purpose: the offset below must still be 0.
            set (f.resonanceAmount[vn::filterSourceKey], 1.0f);
        }
        makeTone();
        tone->noteOn (96, 64, true, -1);
        tone->renderBlock (64);
        for (int f = 0; f < 2; ++f)
        {
            const float offset = (2.0f * k - 1.0f) * (36.0f / 12.0f) / 8.5f;
            EXPECT_FLOAT_EQ (tone->cutoffModulations[f]->keyOffset, offset);
            EXPECT_EQ (tone->resonanceModulations[f]->keyOffset, 0.0f);
            // Velocity 64 and the other amounts neutral: resonance is its knob.
            EXPECT_FLOAT_EQ (ports.filters[f].resonance.voiceSignal.sample (63), 0.3f);
        }
    }
}

// A wave binding made between blocks is in force for the whole next block.
TEST_F (ToneFixture, WaveBindingsTakeEffectAtTheNextBlock)
{
    makeTone();
    // The bindings from makeTone are themselves pending until a first block has been rendered.
    tone->renderBlock (32);
    // Unison voice 5 lies beyond the two voices in use, so this also shows that a binding reaches
    // the idle ones.
    auto& cellA = *tone->oscillators[1]->cellBanks[0]->oscillators[5];
    EXPECT_EQ (cellA.pyramidPort.load(), &ports.waveSlots[2].mipPyramid);
    EXPECT_EQ (tone->lfos[1]->pyramidPort.load(), &ports.waveSlots[7].mipPyramid);
    tone->setOscWave (1, 0, ports.waveSlots[4]);
    tone->setLfoWave (1, ports.waveSlots[3]);
    // Until the next render the old tables stay in force, so a block never changes waves halfway.
    EXPECT_EQ (cellA.pyramidPort.load(), &ports.waveSlots[2].mipPyramid);
    EXPECT_EQ (tone->lfos[1]->pyramidPort.load(), &ports.waveSlots[7].mipPyramid);
    tone->renderBlock (32);
    EXPECT_EQ (cellA.pyramidPort.load(), &ports.waveSlots[4].mipPyramid);
    // The bank that plays both cells together keeps pointers of its own, which have to follow the
    // same binding.
    EXPECT_EQ (tone->oscillators[1]->twoCellBank->oscillators[0]->pyramidPort.load(), &ports.waveSlots[4].mipPyramid);
    EXPECT_EQ (tone->lfos[1]->pyramidPort.load(), &ports.waveSlots[3].mipPyramid);
    // Out-of-range indices are ignored.
    tone->setOscWave (3, 0, ports.waveSlots[0]);
    tone->setOscWave (0, 2, ports.waveSlots[0]);
    tone->setLfoWave (2, ports.waveSlots[0]);
    // Gives a wrongly accepted index the chance to take effect, since bindings are applied only
    // when rendering.
    tone->renderBlock (32);
}
// Bindings made on another thread while the voice renders: every block plays one wave in all
// unison voices of a cell (run under ThreadSanitizer too).
TEST_F (ToneFixture, BindingsFromAnotherThreadNeverSplitABlock)
{
    // All 16 unison voices play, which gives a split binding the most places to appear.
    ports.unisonVoices.setStepIndex (15);
    ports.cellMode[1].setStepIndex (0);  // cell A alone: the cell bank plays
    makeTone();
    tone->noteOn (60, 100, true, -1);
    std::atomic<bool> stop { false };
    // Rebinds without pause until told to stop, cycling slots 0 to 3 for the cell and 4 and 5 for
    // the LFO.
    std::thread binder ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            tone->setOscWave (0, 0, ports.waveSlots[i % 4]);
            tone->setLfoWave (0, ports.waveSlots[4 + i % 2]);
        }
    });
    // The slot all three tables of every unison voice point at, or -1 when they disagree.
    auto boundSlot = [this] {
        // Takes the slot from the first voice's pyramid, then requires all three table pointers of
        // every voice to belong to it. It runs on the rendering thread after a block, when the
        // pointers still show what that block played.
        const auto& bank = *tone->oscillators[0]->cellBanks[0];
        int slot = 0;
        while (slot < 4 && &ports.waveSlots[slot].mipPyramid != bank.oscillators[0]->pyramidPort.load())
            ++slot;
        if (slot == 4)
            return -1;
        for (const auto& osc : bank.oscillators)
            if (osc->pyramidPort.load() != &ports.waveSlots[slot].mipPyramid || osc->drawnWavePort.load() != &ports.waveSlots[slot].drawnWave
                || osc->phaseTablePort.load() != &ports.waveSlots[slot].phaseTables)
                return -1;
        return slot;
    };
    int failedBlock = -1;
    for (int b = 0; b < 300 && failedBlock < 0; ++b)
    {
        tone->renderBlock (64);
        // Only recorded here. A fatal assertion would return before join, and destroying a thread
        // that is still joinable ends the program.
        if (boundSlot() < 0)
            failedBlock = b;
    }
    // The flag has to be set before joining, since the binder loops until it sees it. Joining also
    // ends its use of stop and the voice, which it holds by reference.
    stop = true;
    binder.join();
    EXPECT_EQ (failedBlock, -1);
}
} // namespace
