#pragma once

#include "synth/ParameterSmoother.h"

#include <memory>

namespace vn
{
/*  The volume of one oscillator of a voice: the control value, smoothed, with LFO and
    processor-wide contributions, scaled by each envelope at its depth (a EG + 1 - a) and by the
    velocity factor. Writes block 1 of oscVolume.
*/
class VolumeModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 1>* controlPort;
        const PortBase<1, 512>* globalPort;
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

    VolumeModulation (AudioNode* parentNode, const PortRecord& record);
    ~VolumeModulation() override;

    void process (int numSamples) noexcept;

    // Note-on: the velocity factor; resets the smoother.
    void setVelocityFactor (float factor) noexcept;

    PortRecord p;
    float velocityFactor = 0.0f;  // silent until the first note-on
    std::unique_ptr<ParameterSmoother> smoother;
};

// The voice's final volume stage: the stereo output times the volume envelope, in place.
class VolumeModulationPostFilter : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 512>* volumePort;
        PortBase<2, 512>* outputPort;
    };

    VolumeModulationPostFilter (AudioNode* parentNode, const PortRecord& record);
    ~VolumeModulationPostFilter() override = default;

    void process (int numSamples) noexcept;

    PortRecord p;
};
} // namespace vn
