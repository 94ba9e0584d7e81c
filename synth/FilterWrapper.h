#pragma once

#include "synth/Chamberlin12Db.h"
#include "synth/OnePole.h"

#include <memory>

namespace vn
{
/*  One filter slot: reads its 11-step type once per sub-block and runs the chosen kernel on one
    stereo block. The 12 dB types share stage1's state, the 24 dB types add stage2 (no
    resonance: q stays 1.0) working in place on stage1's output.
*/
class FilterWrapper : public AudioNode
{
public:
    enum Type
    {
        off = 0,
        lowPass6,
        highPass6,
        lowPass12,
        highPass12,
        bandPass12,
        peak12,
        notch12,
        lowPass24,
        highPass24,
        bandPass24,
        numTypes
    };

    struct PortRecord
    {
        const PortBase<2, 512>* input;
        const PortBase<1, 512>* cutoff;
        const PortBase<1, 512>* resonance;
        const Port<1, 1, 11>* type;
        PortBase<2, 512>* output;
    };

    FilterWrapper (AudioNode* parentNode, const PortRecord& record);
    ~FilterWrapper() override;

    // The type code a stored type value stands for.
    static int decodeType (float value) noexcept { return stepIndexFromValue (value, numTypes); }

    // Runs the kernel(s) of the current type over n samples (1 to 512).
    void process (int n) noexcept;

    /*  a.process(n) then b.process(n) for two slots that work in place on the same block, in
        one pass where both run state-variable types with a constant resonance (the same
        samples); returns false, having done nothing, when they cannot. With result, the
        samples go there instead (the block keeps its input).
    */
    static bool processInSeries (FilterWrapper& a, FilterWrapper& b, int n, PortBase<2, 512>* result = nullptr) noexcept;

    // Resets onePole, stage1 and stage2.
    void reset() noexcept;

    const PortBase<2, 512>* input;
    const PortBase<1, 512>* cutoff;
    const PortBase<1, 512>* resonance;
    const Port<1, 1, 11>* type;
    PortBase<2, 512>* output;
    std::unique_ptr<OnePole> onePole;
    std::unique_ptr<Chamberlin12Db> stage1;
    std::unique_ptr<Chamberlin12Db> stage2;
};
} // namespace vn
