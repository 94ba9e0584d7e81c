#pragma once

#include "core/Port.h"
#include "core/PortUnit.h"

namespace vn
{
// One point of a drawn wave: x as a step 0 to 8191, y 0 to 1, type 0 to 3 (0 switches it off).
struct WavePointPorts
{
    Port<1, 1, 8192> x;
    Port<1, 1, 0> y;
    Port<1, 1, 4> type;
};

// One wave slot: its 40 points, the drawn wave and its two tables.
struct WaveSlotPorts
{
    static constexpr int numPoints = 40;
    WavePointPorts points[numPoints];
    Port<1, 32768, 0> drawnWave;
    Port<1, 16380, 0> mipPyramid;    // 12 levels of 8192 >> g samples
    Port<1, 524160, 0> phaseTables;  // the same levels at 32 entries per pyramid sample
};

// Amount sources of a filter's cutoff and resonance, in array order.
enum FilterAmountSource
{
    filterSourceVelocity = 0, filterSourceKey, filterSourceEg1, filterSourceEg2,
    filterSourceLfo1, filterSourceLfo2, filterSourceLfo3, filterSourceLfo4,
    numFilterAmountSources
};

// One filter. Block 1 of cutoff and resonance is the voice's smoothed value. The resonance Key
// amount carries no host parameter and stays 0.
struct FilterPorts
{
    Port<1, 1, 11> type;
    PortUnitTone cutoff;
    Port<1, 1, 0> cutoffAmount[numFilterAmountSources];
    PortUnitTone resonance;
    Port<1, 1, 0> resonanceAmount[numFilterAmountSources];
};

// One macro knob and its eight target factors.
struct MacroPorts
{
    Port<1, 1, 0> value;
    Port<1, 1, 0> factor[8];
};

// Sources of the oscillators' pitch and FM amounts (pitchAmount[source][osc], fmAmount[source][osc]).
enum PitchAmountSource { pitchSourceEg1 = 0, pitchSourceEg2, pitchSourceLfo1, pitchSourceLfo2, pitchSourceLfo3, pitchSourceLfo4, numPitchAmountSources };

// Sources of the oscillator volume amounts (volumeAmount[source][osc]).
enum VolumeAmountSource { volumeSourceVelocity = 0, volumeSourceEg1, volumeSourceEg2, volumeSourceLfo1, volumeSourceLfo2, volumeSourceLfo3, volumeSourceLfo4, numVolumeAmountSources };

// Sources of the oscillator crossfade amounts (crossfadeAmount[source][osc]).
enum CrossfadeAmountSource { crossfadeSourceVelocity = 0, crossfadeSourceKeytrack, crossfadeSourceEg1, crossfadeSourceEg2, crossfadeSourceLfo1, crossfadeSourceLfo2, crossfadeSourceLfo3, crossfadeSourceLfo4, numCrossfadeAmountSources };

/*  Every port of one synthesizer instance: the host parameters (except the few the processor
    keeps on its own), the 19 wave slots and every signal block the nodes exchange. Created once
    per instance by the root node (one heap allocation, about 44 MB, mostly the wave tables) and
    never moved; nodes keep pointers to its members for their whole life.

    The signal blocks are scratch that the 64 voices reuse one after another; only voiceOutput is
    each voice's own. In a modulated unit, block 0 holds the processor-wide share (written once
    per segment), block 1 (blocks 1-16 of oscPhase) the value of the voice being rendered.

    Arrays are indexed from 0 (oscillator 1 is index 0); two-dimensional arrays are indexed
    source first, oscillator second.
*/
class AllPortsPolyraAndPolyraLite
{
public:
    static constexpr int numWaveSlots = 19;
    static constexpr int numOscillators = 3;
    static constexpr int numCells = 6;
    static constexpr int numUnisonVoices = 16;
    static constexpr int numVoices = 64;

    AllPortsPolyraAndPolyraLite() noexcept;
    virtual ~AllPortsPolyraAndPolyraLite() = default;
    AllPortsPolyraAndPolyraLite (const AllPortsPolyraAndPolyraLite&) = delete;
    AllPortsPolyraAndPolyraLite& operator= (const AllPortsPolyraAndPolyraLite&) = delete;

    Port<1, 1, 7> oscSpeedType;  // step 6 of 7 from construction; no host parameter

    // 0-9 oscillator waves 1-10; 10-12 volume envelope Attack, Decay, Loop; 13-15 EG 1; 16-18 EG 2.
    WaveSlotPorts waveSlots[numWaveSlots];

    Port<1, 1, 0> volAttack, volDecay, volLoop, volRelease;
    Port<1, 512, 0> volEnvelope;  // volume envelope of the voice being rendered

    Port<1, 1, 0> egAttack[2], egDecay[2], egLoop[2], egRelease[2];
    Port<1, 512, 0> egOutput[2];  // EG 1 and EG 2 of the voice being rendered
    Port<1, 1, 0> velocityToEg[2];

    Port<1, 1, 5> segmentQuality;    // envelope segment players; no host parameter
    Port<1, 1, 7> segmentSpeedType;  // envelope segment players; no host parameter

    Port<1, 1, 3> cellMode[numCells];   // cells 1A, 1B, 2A, 2B, 3A, 3B: 0 off, 1 wave, 2 noise
    Port<1, 1, 12> cellWave[numCells];  // "OSC 1 Wave 1", "OSC 1 Wave 2", ... "OSC 3 Wave 2"

    Port<1, 1, 0> oscDetune[numOscillators];
    PortUnitTone oscPitch[numOscillators];
    Port<1, 1, 0> pitchAmount[numPitchAmountSources][numOscillators];
    PortUnitTones oscPhase[numOscillators];  // block 0 processor-wide FM, blocks 1-16 per unison voice
    Port<1, 1, 0> fmAmount[numPitchAmountSources][numOscillators];
    Port<1, 1, 0> oscToOscFm[3];    // OSC 1 -> 2, OSC 1 -> 3, OSC 2 -> 3
    Port<1, 1, 0> egOscToOscFm[6];  // EG 1/EG 2 * OSC 1 -> 2, EG 1/EG 2 * OSC 1 -> 3, EG 1/EG 2 * OSC 2 -> 3
    PortUnitTone oscVolume[numOscillators];
    Port<1, 1, 0> volumeAmount[numVolumeAmountSources][numOscillators];
    Port<1, 1, 0> oscPan[numOscillators];
    PortUnitTone oscCrossfade[numOscillators];
    Port<1, 1, 0> crossfadeAmount[numCrossfadeAmountSources][numOscillators];
    Port<1, 1, 6> oscRouting[numOscillators];

    Port<1, 1, 16> unisonVoices;
    Port<1, 1, 0> unisonDetune, unisonSpread, unisonDamping;

    // Per-voice LFO 1 and 2.
    Port<1, 1, 3> lfoMode[2];
    Port<1, 1, 12> lfoWave[2];
    Port<1, 1, 7> lfoSpeedType[2];
    Port<1, 1, 18> lfoLoopLength[2];
    PortUnitTone lfoSpeed[2];

    // Processor-wide LFO 3 and 4.
    Port<1, 1, 3> globalLfoMode[2];
    Port<1, 1, 12> globalLfoWave[2];
    Port<1, 1, 2> globalLfoSpeedType[2];
    Port<1, 1, 18> globalLfoLoopLength[2];
    Port<1, 1, 0> globalLfoSpeed[2];

    // "EG 1 -> LFO 1 Speed", "EG 1 -> LFO 2 Speed", "EG 2 -> LFO 1 Speed", "EG 2 -> LFO 2 Speed",
    // "Velocity -> LFO 1 Speed", "Velocity -> LFO 2 Speed", "Key -> LFO 1 Speed",
    // "Key -> LFO 2 Speed", "LFO 1 -> LFO 2 Speed", "LFO 3 -> LFO 1 Speed",
    // "LFO 3 -> LFO 2 Speed", "LFO 4 -> LFO 1 Speed", "LFO 4 -> LFO 2 Speed".
    Port<1, 1, 0> lfoSpeedAmount[13];
    // Block 1 of LFO 1's unit is the working block of both LFOs' level modulation; block 1 of
    // LFO 2's unit stays unwritten.
    PortUnitTone lfoLevel[2];
    // "EG 1 -> LFO 1 Level", "EG 1 -> LFO 2 Level", "EG 2 -> LFO 1 Level", "EG 2 -> LFO 2 Level",
    // "Velocity -> LFO 1 Level", "Velocity -> LFO 2 Level", "LFO 1 -> LFO 2 Level",
    // "LFO 3 -> LFO 1 Level", "LFO 3 -> LFO 2 Level", "LFO 4 -> LFO 1 Level", "LFO 4 -> LFO 2 Level".
    Port<1, 1, 0> lfoLevelAmount[11];
    Port<1, 512, 0> lfoOutput[4];  // LFO 1, 2 of the voice being rendered; LFO 3, 4 processor-wide

    FilterPorts filters[2];

    Port<1, 1, 0> masterVolume;
    Port<1, 1, 11> pitchbendRange;
    MacroPorts macros[4];
    Port<1, 1, 5> quality;
    Port<1, 1, 2> modulationMode;
    Port<1, 1, 2> activeModulationMode;  // "Modulation Mode" in force, copied in every segment
    Port<1, 16384, 0> noiseTable;
    Port<1, 1, 3> playMode;
    Port<1, 1, 2> glideMode;
    Port<1, 1, 0> oscGlide[numOscillators];

    Port<1, 512, 0> unisonOutput[numOscillators][numUnisonVoices];  // after the cell A/B crossfade
    // How many of each oscillator's unison outputs, from the first, may hold anything but the
    // constant 0: the voices' banks write them in turn, and only those need clearing when a bank
    // plays fewer voices.
    int unisonOutputsInUse[numOscillators] = { numUnisonVoices, numUnisonVoices, numUnisonVoices };
    Port<2, 512, 0> oscMix[numOscillators];  // the unison mixer's outputs
    Port<1, 512, 0> cellOutputA[numUnisonVoices];
    Port<1, 512, 0> cellOutputB[numUnisonVoices];
    Port<1, 512, 0> segmentOutput;
    Port<2, 512, 0> filterBus;
    Port<1, 512, 0> pitchBend;
    Port<2, 512, 0> voiceOutput[numVoices];  // each voice's own output; perSample = wrote audio
};

// The store the root node creates.
class AllPorts : public AllPortsPolyraAndPolyraLite
{
public:
    AllPorts() noexcept = default;
    ~AllPorts() override;
};
} // namespace vn
