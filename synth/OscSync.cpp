/*
 * Works out how fast a wave-table player runs and, in the synced modes, where in its cycle it
 * stands. getRate() chooses between tempo, free and note rates; the synced modes also overwrite
 * the phase from the host position, so it has to be called before the phase is used for the block.
 * Powers of two and the note frequency are cached by the exact bits of their inputs, so unchanged
 * controls cost no new pow call.
 */
#include "synth/OscSync.h"

#include "core/Bits.h"

#include <cmath>
#include <cstring>

namespace vn
{
namespace
{
    // Cycle lengths in 1/128 notes; "3 Bars" is 392, not 384.
    constexpr int divisions[18] = { 1, 2, 4, 8, 16, 24, 32, 48, 64, 96, 128, 192, 256, 392, 512, 1024, 2048, 4096 };
} // namespace

OscSync::OscSync (AudioNode* parentNode, const SyncRecord& record, bool isPerVoice)
    : AudioNode (parentNode),
      divisionPort (record.divisionPort),
      speedPort (record.speedPort),
      rateModePort (record.rateModePort),
      syncModePort (record.syncModePort),
      pitchPort (record.pitchPort),
      detunePort (record.detunePort),
      perVoice (isPerVoice)
{
}

int OscSync::divisionValue (int index) noexcept
{
    return index >= 0 && index < 18 ? divisions[index] : 0;
}

int OscSync::getDivision() const noexcept
{
    return divisionValue (divisionPort != nullptr ? divisionPort->getStepIndex() : 0);
}

double OscSync::getTempoRate (int division) const noexcept
{
    return math->getBpm() / (static_cast<double> (division) * 1.875);
}

double OscSync::getFreeRate() const noexcept
{
    const float s = speedPort->readValue();
    const std::uint32_t key = bitsOf (s);
    // The formula runs from 0.02 Hz at 0 through 10.24 Hz at 0.5 to about 5243 Hz at 1. Comparing
    // bits instead of floats lets even a value that is not a number match itself.
    if (! freeRatePower.valid || freeRatePower.key != key)
        freeRatePower = { key, std::pow (2.0f, 18.0f * s), true };
    return static_cast<double> (0.02f * freeRatePower.result);
}

double OscSync::getNoteFrequency() const noexcept
{
    const float v = pitchPort != nullptr ? pitchPort->readValue() : 0.0f;
    // Part of the cache key because without a detune source d is 0, the same bits as a real detune
    // of 0, which lowers the pitch by a semitone.
    const bool detuned = detunePort != nullptr || hasDetuneOverride;
    const float d = hasDetuneOverride ? detuneOverride : (detunePort != nullptr ? detunePort->read() : 0.0f);
    const std::uint32_t pitchBits = bitsOf (v);
    const std::uint32_t detuneBits = bitsOf (d);
    if (frequency.valid && frequency.note == note && frequency.pitchBits == pitchBits && frequency.detuneBits == detuneBits
        && frequency.detuned == detuned)
        return static_cast<double> (frequency.result);

    int n = note;
    if (pitchPort != nullptr)
    {
        // Pitch 0.5 is neutral, 0.75 adds 18 semitones and 1 adds 36. The cast below drops
        // fractions towards zero, so this control moves in whole semitones.
        const float semitones = 36.0f * (2.0f * v - 1.0f);
        if (semitones > -1000.0f && semitones < 1000.0f)  // a value that is not a number adds nothing
            n += static_cast<int> (semitones);
        // Keeps the index inside the 128-note table: note 120 with 18 semitones added stops at
        // 127.
        n = n < 0 ? 0 : (n > 127 ? 127 : n);
    }
    else if (n < 0 || n > 127)
    {
        n = n < 0 ? 0 : 127;
    }
    float f = math->noteFrequency[n];
    if (detuned)
    {
        // Detune 0.5 leaves the frequency alone; 0 and 1 shift it one semitone down and up.
        if (! detunePower.valid || detunePower.key != detuneBits)
            detunePower = { detuneBits, std::pow (2.0f, (d - 0.5f) / 6.0f), true };
        f = f * detunePower.result;
    }
    // Stores the note as it was before pitch and clamping, since that is what the test at the top
    // compares.
    frequency = { note, pitchBits, detuneBits, detuned, true, f };
    return static_cast<double> (f);
}

void OscSync::syncPhaseToSong (int division) noexcept
{
    // There are 32 units of 1/128 note in a quarter note. At position 5 with division 128, x is
    // 1.25 and the phase 0.25.
    const double x = math->getPpqPosition() * 32.0 / static_cast<double> (division);
    phase = x - std::trunc (x);
}

void OscSync::syncPhaseToTime (double rate) noexcept
{
    // Whole cycles are kept in the phase here: 2 Hz at 10.25 seconds gives 20.5.
    phase = rate * math->getTimeInSeconds();
}

double OscSync::getRate (int mode) noexcept
{
    // rateFactor scales the free and note rates but not the tempo rates, which stay tied to the
    // beat.
    switch (mode)
    {
        case beatSynced:
        {
            const int division = getDivision();
            const double r = getTempoRate (division);
            syncPhaseToSong (division);
            return r;
        }
        case beatRetrig:
        case beatOneShot:
            return getTempoRate (getDivision());
        case fixedSynced:
        {
            // The factor has to be in the rate before the phase is derived, or phase and rate
            // would disagree.
            const double r = getFreeRate() * static_cast<double> (rateFactor);
            syncPhaseToTime (r);
            return r;
        }
        case fixedRetrig:
        case fixedOneShot:
            return getFreeRate() * static_cast<double> (rateFactor);
        default:
            return getNoteFrequency() * static_cast<double> (rateFactor);
    }
}

void OscSync::noteOn (int newNote, float startPhase) noexcept
{
    note = newNote;
    phase = static_cast<double> (startPhase);
    // Lets a one-shot play again. In the synced modes the start phase set above is replaced at the
    // next getRate().
    finished = false;
}
} // namespace vn
