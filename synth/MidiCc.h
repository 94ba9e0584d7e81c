#pragma once

#include "core/AudioNode.h"
#include "core/Port.h"

#include <vector>

namespace vn
{
/*  Pitch bend as a sample-accurate signal: the timed bend values that the MIDI input collects
    for a host block become the per-sample block `pitchBend`, one segment at a time. The value
    holds between messages, steps at each message's sample and carries over from block to block
    (and across program changes).

    Audio thread only. Both event lists have a fixed capacity reserved at construction, so
    nothing is allocated while rendering; when a list is full, a new event takes the place of
    the list's last one (the final bend value of the block is kept, an intermediate step is
    lost).
*/
class MidiCc : public AudioNode
{
public:
    static constexpr int eventCapacity = 4096;

    struct BendEvent
    {
        float value;
        int position;
    };

    // output: the mono block written (the port store's pitchBend).
    MidiCc (AudioNode* parentNode, PortBase<1, 512>* output);
    ~MidiCc() override;

    // A bend value taking effect at position (a sample offset in the current host block).
    void addEvent (float value, int position) noexcept;

    // Writes the next n samples (1 to 512) of the signal into the output and takes the events
    // of this segment out of the lists.
    void process (int n) noexcept;

    // The value in force after the segments processed so far.
    float getHeldValue() const noexcept { return heldValue; }

    // The bend value of a 14-bit pitch-wheel amount (0 to 16,383): -1 at 0, 0 at 8,192, +1 at
    // 16,383.
    static float valueFromAmount (int amount) noexcept;

private:
    void fillTo (int position) noexcept;
    static void append (std::vector<BendEvent>& list, BendEvent e) noexcept;

    PortBase<1, 512>* output;
    std::vector<BendEvent> incoming;
    std::vector<BendEvent> pending;
    float heldValue = 0.0f;
    int filled = 0;
};
} // namespace vn
