#pragma once

#include "synth/FilterWrapper.h"

namespace vn
{
/*  Routes a voice's three oscillator mixes through its two filter slots by each oscillator's
    6-step routing choice and sums the result into the voice's output. Filter 1 exists twice
    (serial and direct) so that it can sit in the serial and the parallel path at once with
    separate states. All filtering runs in place on the instance's shared filterBus, which holds
    nothing between calls.
*/
class FilterOscGroup : public AudioNode
{
public:
    enum Routing
    {
        filter1Then2 = 0,
        filter1Only,
        filter2Only,
        filter1Plus2,
        filter1LeftFilter2Right,
        bypass,
        numRoutings
    };

    struct PortRecord
    {
        const PortBase<1, 512>* filter1Cutoff;
        const PortBase<1, 512>* filter1Resonance;
        const Port<1, 1, 11>* filter1Type;
        const PortBase<1, 512>* filter2Cutoff;
        const PortBase<1, 512>* filter2Resonance;
        const Port<1, 1, 11>* filter2Type;
        const PortBase<2, 512>* osc1Signal;
        const Port<1, 1, 6>* osc1Routing;
        const PortBase<2, 512>* osc2Signal;
        const Port<1, 1, 6>* osc2Routing;
        const PortBase<2, 512>* osc3Signal;
        const Port<1, 1, 6>* osc3Routing;
        PortBase<2, 512>* voiceOutput;
    };

    FilterOscGroup (AudioNode* parentNode, const PortRecord& record);
    ~FilterOscGroup() override;

    static int decodeRouting (float value) noexcept { return stepIndexFromValue (value, numRoutings); }

    // Filters and sums the oscillators of the current sub-block (n = 1 to 512) into voiceOutput.
    void process (int n) noexcept;

    // Resets filter1Serial, filter1Direct and filter2.
    void reset() noexcept;

    const PortBase<1, 512>* filter1Cutoff;
    const PortBase<1, 512>* filter1Resonance;
    const Port<1, 1, 11>* filter1Type;
    const PortBase<1, 512>* filter2Cutoff;
    const PortBase<1, 512>* filter2Resonance;
    const Port<1, 1, 11>* filter2Type;
    const PortBase<2, 512>* oscSignal[3];
    const Port<1, 1, 6>* oscRouting[3];
    PortBase<2, 512>* voiceOutput;
    std::unique_ptr<FilterWrapper> filter1Serial;
    std::unique_ptr<FilterWrapper> filter1Direct;
    std::unique_ptr<FilterWrapper> filter2;
    PortBase<2, 512>* filterBus;

private:
    bool sounds (int osc) const noexcept { return oscSignal[osc] != nullptr && oscSignal[osc]->perSample; }
    int routing (int osc) const noexcept { return decodeRouting (oscRouting[osc]->read()); }
    static void addInto (PortBase<2, 512>& target, const PortBase<2, 512>& source, int n) noexcept;
    void addHalfIntoBus (const PortBase<2, 512>& source, int ch, int n) noexcept;
    int collect (const int* codes, int a, int b, const PortBase<2, 512>** sources) const noexcept;
    void sumIntoBus (const PortBase<2, 512>* const* sources, int count, int n) noexcept;
};
} // namespace vn
