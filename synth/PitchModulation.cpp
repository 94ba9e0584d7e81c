/*
 * Turns a voice's pitch modulation and glide into a frequency ratio per sample. startGlide and
 * glideTo only set the glide's offset, step and remaining samples; process spends them block by
 * block, adding the offset to the sum from the base class before raising 2 to the result. The
 * offset is measured in octaves from baseNote.
 */
#include "synth/PitchModulation.h"

#include <cmath>
#include <limits>

namespace vn
{
PitchModulation::PitchModulation (AudioNode* parentNode, const PortRecord& record, const GlidePorts& glide)
    : PhaseModulation (parentNode, record), glideModePort (glide.glideModePort), glideTimePort (glide.glideTimePort)
{
}

float PitchModulation::glideTime() const noexcept
{
    // A setting of 0.5 gives 0.0625 * 8 = 0.5 s, or 24000 samples at 48 kHz.
    const float g = glideTimePort->read();
    return (g * g) * (g * g) * 8.0f * math->sampleRate;
}

// Truncates a sample count; negative, NaN and out-of-range counts are kept inside 0..INT_MAX.
int PitchModulation::toSampleCount (float samples) noexcept
{
    // Written as a negation so that NaN also ends up here.
    if (! (samples > 0.0f))
        return 0;
    // Converting a float beyond the int range is undefined, so large counts stop here.
    if (samples >= 2147483520.0f)  // the largest float below 2^31
        return 2147483520;
    return static_cast<int> (samples);
}

void PitchModulation::startGlide (int note, bool retrigger, int previousNote) noexcept
{
    if (retrigger)
    {
        // The new note becomes the reference, so the glide ends at offset 0. Without a retrigger
        // the base stays, and the glide ends at the distance from it.
        baseNote = note;
        if (previousNote == -1)
        {
            glideSamples = 0;
            glideOffset = 0.0;
            return;
        }
    }

    const float time = glideTime();
    if (glideModePort->getStepIndex() == 0)
    {
        glideSamples = toSampleCount (time);
        if (glideSamples == 0)
        {
            glideOffset = semitonesToOctaves (note - baseNote);
            return;
        }
        if (retrigger)
        {
            // From note 60 to 72 in 48000 samples the offset starts at -1 octave and rises by
            // 1/48000 per sample.
            glideStep = static_cast<double> (semitonesToOctaves (note - previousNote)) / glideSamples;
            glideOffset = -(glideStep * glideSamples);
        }
        else
        {
            // Starts from the current offset, so a glide already under way bends to the new note
            // without a jump.
            glideStep = (static_cast<double> (semitonesToOctaves (note - baseNote)) - glideOffset) / glideSamples;
        }
        return;
    }

    double distance;
    if (retrigger)
    {
        distance = semitonesToOctaves (note - previousNote);
        glideOffset = -distance;
    }
    else
    {
        distance = static_cast<double> (semitonesToOctaves (note - baseNote)) - glideOffset;
    }
    // Here the time applies per octave: 6 semitones at 24000 samples per octave take 12000. A zero
    // distance gives no samples and sets the offset directly.
    glideSamples = toSampleCount (static_cast<float> (std::abs (distance)) * time);
    if (glideSamples == 0)
        glideOffset = semitonesToOctaves (note - baseNote);
    else
        glideStep = distance / glideSamples;
}

// Glides from wherever the offset stands now. With base note 60, returning to 55 aims at -5/12
// octave.
void PitchModulation::glideTo (int note) noexcept
{
    glideSamples = toSampleCount (glideTime());
    const float target = semitonesToOctaves (note - baseNote);
    if (glideSamples == 0)
        glideOffset = target;
    else
        glideStep = (static_cast<double> (target) - glideOffset) / glideSamples;
}

void PitchModulation::process (int n) noexcept
{
    if (n <= 0)
        return;
    // Must come first, since it rewrites the output block that the glide is added to.
    PhaseModulation::process (n);
    auto& out = *p.outputPort;
    float* v = out.data;

    if (glideSamples < 1)
    {
        out.addConstant (static_cast<float> (glideOffset), n);
    }
    else
    {
        if (! out.perSample)
        {
            for (int i = 1; i < n; ++i)
                v[i] = v[0];
            out.perSample = true;
        }
        // With 100 samples left in a block of 512, the ramp covers 100 and the other 412 get the
        // final offset.
        const int ramp = glideSamples > n ? n : glideSamples;
        double offset = glideOffset;
        for (int i = 0; i < ramp; ++i)
        {
            v[i] += static_cast<float> (offset);
            offset += glideStep;
        }
        glideOffset = offset;
        if (glideSamples > n)
        {
            glideSamples -= n;
        }
        else
        {
            // The glide ends exactly on a semitone.
            const float snapped = std::floor (static_cast<float> (glideOffset) * 12.0f + 0.5f) / 12.0f;
            glideOffset = snapped;
            if (snapped != 0.0f)
                for (int i = ramp; i < n; ++i)
                    v[i] += snapped;
            glideSamples = 0;
        }
    }

    // A constant block needs only one exponential.
    if (! out.perSample)
    {
        v[0] = math->fastExp2 (v[0]);
        return;
    }
    for (int i = 0; i < n; ++i)
        v[i] = math->fastExp2 (v[i]);
}
} // namespace vn
