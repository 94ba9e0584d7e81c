#pragma once

#include "synth/Filter.h"

namespace vn
{
// The 6 dB one-pole low-pass and high-pass.
class OnePole : public Filter
{
public:
    struct PortRecord
    {
        const PortBase<2, 512>* input;
        const PortBase<1, 512>* cutoff;
        PortBase<2, 512>* output;  // may be input
    };

    OnePole (AudioNode* parentNode, const PortRecord& record);
    ~OnePole() override = default;

    // Filter n samples (1 to 512) of both channels from input into output.
    void processLowPass (int n) noexcept;
    void processHighPass (int n) noexcept;

    void reset() override;

    const PortBase<2, 512>* input;
    const PortBase<1, 512>* cutoff;
    PortBase<2, 512>* output;
    const float* cursors[2];  // input channel 0, 1
    float* outputCursors[2];  // output channel 0, 1
    double stateLeft = 0.0;
    double stateRight = 0.0;

private:
    template <bool highPass>
    void run (int n) noexcept;
};
} // namespace vn
