#pragma once

#include "synth/ParameterSmoother.h"

#include <memory>

namespace vn
{
/*  A modulated destination value of one voice (crossfade, cutoff, resonance): the control
    value with the voice's velocity and key offsets, smoothed, plus the envelope and LFO
    contributions and the processor-wide block 0. Writes block 1 of the destination's unit.
*/
class StandardModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 1>* controlPort;
        const PortBase<1, 512>* globalPort;
        const PortBase<1, 1>* velocityAmountPort;
        const PortBase<1, 1>* keyAmountPort;
        const PortBase<1, 512>* eg1Port;
        const PortBase<1, 1>* eg1AmountPort;
        const PortBase<1, 512>* eg2Port;
        const PortBase<1, 1>* eg2AmountPort;
        const PortBase<1, 512>* lfo1Port;
        const PortBase<1, 1>* lfo1AmountPort;
        const PortBase<1, 512>* lfo2Port;
        const PortBase<1, 1>* lfo2AmountPort;
        PortBase<1, 512>* outputPort;
    };

    StandardModulation (AudioNode* parentNode, const PortRecord& record);
    ~StandardModulation() override;

    void process (int numSamples) noexcept;

    // Note-on: velocity offset and factor (always the "New" law); resets the smoother.
    void setVelocity (int velocity) noexcept;
    // setVelocity, then the key offset: a full amount moves the value 1/8.5 per octave.
    void setVelocityAndKey (int note, int velocity) noexcept;

    PortRecord p;
    float velocityOffset = 0.0f;
    float velocityFactor = 1.0f;
    float keyOffset = 0.0f;
    std::unique_ptr<ParameterSmoother> smoother;
};
} // namespace vn
