#pragma once

#include "synth/PhaseModulation.h"

namespace vn
{
/*  The frequency ratio one oscillator of a voice plays at: the processor-wide pitch plus the
    voice's envelope and LFO pitch modulation plus the glide from the previous note, in octaves,
    turned into 2^v per sample. Writes block 1 of oscPitch.

    The glide offset is accumulated in double precision: a float sum drifts by a semitone or
    more over long glides at high sample rates, and the end-of-glide snap to the nearest
    semitone would then land on the wrong one.
*/
class PitchModulation : public PhaseModulation
{
public:
    struct GlidePorts
    {
        const Port<1, 1, 2>* glideModePort;    // 0 constant time, 1 time per octave
        const PortBase<1, 1>* glideTimePort;   // "OSC {n} Glide"
    };

    PitchModulation (AudioNode* parentNode, const PortRecord& record, const GlidePorts& glide);
    ~PitchModulation() override = default;

    // Note-on (every note): retrigger sets the base note; previousNote -1 means no glide.
    void startGlide (int note, bool retrigger, int previousNote) noexcept;

    // Note-off with a still-held key: glide back to it (the base note stays).
    void glideTo (int note) noexcept;

    void process (int numSamples) noexcept;

    // Glide duration in samples: (g^4) * 8 s at the current rate, single precision.
    float glideTime() const noexcept;

    const Port<1, 1, 2>* glideModePort;
    const PortBase<1, 1>* glideTimePort;
    int glideSamples = 0;       // samples left in the running glide; 0 = none
    double glideOffset = 0.0;   // octaves added to the oscillator's pitch
    double glideStep = 0.0;     // change of glideOffset per sample
    int baseNote = 0;

private:
    static int toSampleCount (float samples) noexcept;
    static float semitonesToOctaves (int semitones) noexcept { return static_cast<float> (semitones) / 12.0f; }
};
} // namespace vn
