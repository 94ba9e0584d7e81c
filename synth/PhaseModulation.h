#pragma once

#include "core/AudioNode.h"
#include "core/Port.h"

namespace vn
{
/*  Adds one voice's envelope and LFO modulation to a processor-wide block 0 (the FM of one
    unison voice, or, in the derived pitch node, the pitch in octaves). The EG pair is optional.
*/
class PhaseModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 512>* globalPort;
        const PortBase<1, 512>* eg1Port;  // null: the EG pair is skipped
        const PortBase<1, 1>* eg1AmountPort;
        const PortBase<1, 512>* eg2Port;
        const PortBase<1, 1>* eg2AmountPort;
        const PortBase<1, 512>* lfo1Port;
        const PortBase<1, 1>* lfo1AmountPort;
        const PortBase<1, 512>* lfo2Port;
        const PortBase<1, 1>* lfo2AmountPort;
        PortBase<1, 512>* outputPort;
    };

    PhaseModulation (AudioNode* parentNode, const PortRecord& record);
    ~PhaseModulation() override = default;

    void process (int numSamples) noexcept;

    PortRecord p;
};

/*  FM of one unison voice by the same unison voice of one or two other oscillators, each
    source's strength also scaled by the envelopes. Adds to the unison voice's block of oscPhase.
*/
class OscPhaseModulation : public AudioNode
{
public:
    struct PortRecord
    {
        const PortBase<1, 512>* source1Port;
        const PortBase<1, 1>* source1AmountPort;
        const PortBase<1, 512>* source2Port;  // optional, with its three amounts
        const PortBase<1, 1>* source2AmountPort;
        const PortBase<1, 512>* eg1Port;
        const PortBase<1, 1>* eg1Source1AmountPort;
        const PortBase<1, 1>* eg1Source2AmountPort;
        const PortBase<1, 512>* eg2Port;
        const PortBase<1, 1>* eg2Source1AmountPort;
        const PortBase<1, 1>* eg2Source2AmountPort;
        PortBase<1, 512>* outputPort;
    };

    OscPhaseModulation (AudioNode* parentNode, const PortRecord& record);
    ~OscPhaseModulation() override = default;

    void process (int numSamples) noexcept;

    // Whether every amount is neutral, so that process would add nothing whatever the signals.
    bool addsNothing() const noexcept;

    PortRecord p;

private:
    void addEnvelopeProduct (const PortBase<1, 512>* source, const PortBase<1, 1>* amount1,
                             const PortBase<1, 1>* amount2, int n) noexcept;
};
} // namespace vn
