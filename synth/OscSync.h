#pragma once

#include "core/AudioNode.h"

#include <cstdint>

namespace vn
{
// The six ports of an oscillator's rate logic, in construction order; any may be null where the
// object's modes never read it.
struct SyncRecord
{
    PortBase<1, 1>* divisionPort = nullptr;  // 18-step tempo division
    PortBase<1, 1>* speedPort = nullptr;     // free rate, read through its normalised value
    PortBase<1, 1>* rateModePort = nullptr;  // 7-step rate mode (per-voice users)
    PortBase<1, 1>* syncModePort = nullptr;  // 2-step sync mode (LFO 3 and 4)
    PortBase<1, 1>* pitchPort = nullptr;     // coarse pitch, read through its normalised value
    PortBase<1, 1>* detunePort = nullptr;    // fine detune, read through its data
};

/*  Rate and phase source of every wave-table player: seven rate modes for per-voice users
    (tempo, free or note rate; synced, retriggered or one-shot), two sync modes for the global
    LFOs. Runs on the audio thread; the ports belong to the port store.
*/
class OscSync : public AudioNode
{
public:
    enum RateMode
    {
        beatSynced = 0,
        beatRetrig,
        beatOneShot,
        fixedSynced,
        fixedRetrig,
        fixedOneShot,
        noteRate
    };

    OscSync (AudioNode* parentNode, const SyncRecord& record, bool perVoice);

    // The rate in Hz for the coming block; the synced modes also set the phase from the host
    // position.
    double getRate() noexcept { return getRate (currentRateMode()); }
    // The same for the rate mode in force, read by the caller once for the block.
    double getRate (int mode) noexcept;

    int getDivision() const noexcept;
    double getTempoRate (int division) const noexcept;
    double getFreeRate() const noexcept;
    double getNoteFrequency() const noexcept;
    void syncPhaseToSong (int division) noexcept;
    void syncPhaseToTime (double rate) noexcept;

    void noteOn (int note, float startPhase) noexcept;

    // The unison banks hand each unison voice its detune this way instead of rewriting the
    // shared Detune parameter port; while set, it replaces the port's data.
    void setDetune (float detune) noexcept
    {
        detuneOverride = detune;
        hasDetuneOverride = true;
    }
    void clearDetune() noexcept { hasDetuneOverride = false; }

    // The cycle length of tempo division index i in 1/128 notes (0 outside 0 .. 17).
    static int divisionValue (int index) noexcept;

    PortBase<1, 1>* divisionPort;
    PortBase<1, 1>* speedPort;
    PortBase<1, 1>* rateModePort;
    PortBase<1, 1>* syncModePort;
    PortBase<1, 1>* pitchPort;
    PortBase<1, 1>* detunePort;
    bool perVoice;
    int note = 0;
    double phase = 0.0;
    float rateFactor = 1.0f;
    bool finished = false;

protected:
    // The rate mode in force (the sync modes mapped onto beatSynced and fixedSynced); inline,
    // as every voice asks for it several times a block.
    int currentRateMode() const noexcept
    {
        if (perVoice)
            return rateModePort != nullptr ? rateModePort->getStepIndex() : noteRate;
        const int sync = syncModePort != nullptr ? syncModePort->getStepIndex() : 0;
        return sync == 0 ? beatSynced : fixedSynced;
    }

    float detuneOverride = 0.0f;
    bool hasDetuneOverride = false;

private:
    // The last power of two of each rate formula, kept for the exact same input bits (the
    // inputs rarely change between blocks; the result is the one the formula gives).
    struct PowerCache
    {
        std::uint32_t key = 0;
        float result = 0.0f;
        bool valid = false;
    };
    mutable PowerCache freeRatePower;
    mutable PowerCache detunePower;

    // The last note frequency, kept for the same note, pitch and detune bits (a unison voice
    // asks every block with the same inputs).
    struct FrequencyCache
    {
        int note = 0;
        std::uint32_t pitchBits = 0;
        std::uint32_t detuneBits = 0;
        bool detuned = false;
        bool valid = false;
        float result = 0.0f;
    };
    mutable FrequencyCache frequency;
};
} // namespace vn
