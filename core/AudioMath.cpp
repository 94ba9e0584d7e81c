/*
 * Fills the lookup tables once in the constructor and keeps the rate, tempo and song position that
 * change later. For each host block the position is read from the play head, then advancePosition
 * carries it forward between the parts of that block.
 */
#include "core/AudioMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vn
{
const double cutoffRangeLog = 8.5 * std::log (2.0);
const float sqrtTwo = std::sqrt (2.0f);
const float inverseLogTwo = 1.0f / std::log (2.0f);

namespace
{
constexpr double filterOmegaNumerator = 157.07963267948966;  // 50 pi
}

AudioMath::AudioMath() noexcept
{
    // Each entry is taken at the middle of its interval, which halves the largest error. Entry 0
    // is 2^(0.5 / 65536), stored as mantissa 44.
    for (int i = 0; i < 65536; ++i)
    {
        const float fraction = (static_cast<float> (i) + 0.5f) / 65536.0f;
        const float mantissa = (std::exp2 (fraction) - 1.0f) * 8388608.0f;
        const auto bits = static_cast<std::int32_t> (mantissa);
        // The limit keeps rounding from spilling into the exponent bits that fastExp2 joins on.
        exp2Mantissa[i] = bits < 8388607 ? bits : 8388607;
    }

    for (int g = 0; g < numLevels; ++g)
        powersOfTwo[g] = 1 << g;

    // Note 0 is about 8.176 Hz; 69 semitones up, 2^0.25 * 2^5.75 = 64 and 6.875 * 64 = 440.
    double f = 6.875 * std::pow (2.0, 0.25);
    const double semitone = std::pow (2.0, 1.0 / 12.0);
    for (int n = 0; n < 128; ++n)
    {
        noteFrequency[n] = static_cast<float> (f);
        f *= semitone;
    }

    // Levels lie end to end: offsets 0, 8192, 12288 and so on, up to 16380 entries in total.
    std::int32_t offset = 0;
    for (int g = 0; g < numLevels; ++g)
    {
        levelSize[g] = 8192 >> g;
        levelSize32[g] = 32 * levelSize[g];
        levelOffset[g] = offset;
        levelOffset32[g] = 32 * offset;
        levelStepFactor[g] = static_cast<double> (levelSize[g]) / 44100.0;
        offset += levelSize[g];
    }

    sampleRate = 44100.0f;
    sampleRateDouble = 44100.0;
    filterOmegaFactor = filterOmegaNumerator / 44100.0;
    bpm = 120.0;
    ppqPosition = 0.0;
    timeInSeconds = 0.0;
}

void AudioMath::setSampleRate (double rate) noexcept
{
    sampleRate = static_cast<float> (rate);
    sampleRateDouble = rate;
    filterOmegaFactor = filterOmegaNumerator / rate;
}

void AudioMath::readHostPosition (juce::AudioPlayHead* playHead)
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (playHead != nullptr)
        position = playHead->getPosition();

    if (! position.hasValue())
    {
        bpm = 120.0;
        return;
    }

    const double hostBpm = position->getBpm().orFallback (120.0);
    bpm = (std::isfinite (hostBpm) && hostBpm > 0.0) ? hostBpm : 120.0;

    if (position->getIsPlaying())
    {
        const double ppq = position->getPpqPosition().orFallback (0.0);
        const double seconds = position->getTimeInSeconds().orFallback (0.0);
        ppqPosition = (std::isfinite (ppq) && ppq > 0.0) ? ppq : 0.0;
        timeInSeconds = (std::isfinite (seconds) && seconds > 0.0) ? seconds : 0.0;
    }
}

void AudioMath::advancePosition (int numSamples) noexcept
{
    timeInSeconds += numSamples / sampleRateDouble;
    // 512 samples at 120 bpm and 48000 Hz move the position by about 0.0213 quarter notes.
    ppqPosition += numSamples * bpm / (sampleRateDouble * 60.0);
}

int unisonVoiceCount (int step, float damping) noexcept
{
    // Step 2 gives 3 voices, or 1 at zero damping; step 3 gives 4 either way.
    int count = (step >= 1 && step <= 15) ? step + 1 : 1;
    if (damping == 0.0f && (count & 1) != 0)
        count = 1;
    return count;
}
} // namespace vn
