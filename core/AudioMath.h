#pragma once

#include <cstdint>
#include <cstring>

namespace juce
{
class AudioPlayHead;
}

namespace vn
{
// Start-up DSP constants, computed once when the library is loaded.
extern const double cutoffRangeLog;  // 8.5 * ln 2 (double): cutoff fc = 50 Hz * 2^(8.5 c)
extern const float sqrtTwo;          // sqrt 2 in single precision
extern const float inverseLogTwo;    // 1 / ln 2, from the single-precision ln 2

/*  The per-instance DSP context: sample rate, tempo and song position, the note frequencies,
    the fast two-to-the-x table and the level sizes and offsets of the wave-table pyramid.
    Created by the root node; used on the audio thread (construction and setSampleRate on the
    thread that creates the instance or prepares it). The tables are read-only after
    construction.
*/
class AudioMath
{
public:
    static constexpr int numLevels = 12;
    static constexpr int pyramidSize = 16380;  // 8192 + 4096 + ... + 4

    AudioMath() noexcept;
    virtual ~AudioMath() = default;

    // Sets the rate members and filterOmegaFactor; the level tables are not touched.
    void setSampleRate (double rate) noexcept;

    // Reads tempo and position from the host once per host block. Without a play head or a
    // position: tempo 120, not playing. The tempo is always taken (a missing, non-finite or
    // non-positive tempo reads as 120); the two positions only while the host plays, each as 0
    // unless it is greater than 0. While stopped, the positions keep their running values.
    void readHostPosition (juce::AudioPlayHead* playHead);

    // Moves the song position on by numSamples (back for a negative count).
    void advancePosition (int numSamples) noexcept;

    double getTimeInSeconds() const noexcept { return timeInSeconds; }
    double getPpqPosition() const noexcept { return ppqPosition; }
    double getBpm() const noexcept { return bpm; }

    // 32 x^4 seconds from a normalised time parameter, and the 16 x^4 law.
    static float timeFromParameter (float x) noexcept { return 32.0f * x * x * x * x; }
    static float timeFromParameterShort (float x) noexcept { return 16.0f * x * x * x * x; }

    // 2^x from the mantissa table: exponent from the integer part of x + 127, mantissa from the
    // top 16 bits of the fraction (2^0 gives 1.0000052). x is limited to -126..127 first, so
    // the result stays a normal float (NaN reads as -126).
    float fastExp2 (float x) const noexcept
    {
        if (! (x >= -126.0f))
            x = -126.0f;
        else if (x > 127.0f)
            x = 127.0f;
        const std::int32_t m = static_cast<std::int32_t> ((x + 127.0f) * 8388608.0f);
        const std::uint32_t bits = (static_cast<std::uint32_t> (m) & 0xff800000u)
                                   | static_cast<std::uint32_t> (exp2Mantissa[(m >> 7) & 65535]);
        float result;
        std::memcpy (&result, &bits, sizeof (result));
        return result;
    }

    std::int32_t exp2Mantissa[65536];  // mantissa bits of 2^((i + 0.5) / 65536)
    float sampleRate = 44100.0f;
    double sampleRateDouble = 44100.0;
    std::int32_t powersOfTwo[numLevels];  // 1, 2, 4, ... 2048
    float noteFrequency[128];             // Hz of MIDI note n; note 69 is 440 Hz
    double filterOmegaFactor;             // 50 pi / rate
    std::int32_t levelSize[numLevels];    // N(g) = 8192 >> g
    std::int32_t levelSize32[numLevels];  // 32 N(g)
    std::int32_t levelOffset[numLevels];  // N(0) + ... + N(g - 1)
    std::int32_t levelOffset32[numLevels];
    double levelStepFactor[numLevels];    // N(g) / 44100, fixed whatever the sample rate
    double bpm = 120.0;
    double ppqPosition = 0.0;
    double timeInSeconds = 0.0;
};

// The voice's unison count: step + 1 for steps 1 to 15, else 1; when damping is exactly 0, an
// odd count becomes 1.
int unisonVoiceCount (int step, float damping) noexcept;
} // namespace vn
