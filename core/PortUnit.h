#pragma once

#include "core/Port.h"

namespace vn
{
/*  A modulated destination: the parameter's knob value and the signal blocks computed from it.
    Block 0 (`signal`) holds the processor-wide share of the value, written once per segment;
    the further blocks hold the value of the voice being rendered. block(b) gives block b.
*/
class PortUnit
{
public:
    PortUnit() = default;
    virtual ~PortUnit() = default;
    PortUnit (const PortUnit&) = delete;
    PortUnit& operator= (const PortUnit&) = delete;

    Port<1, 1, 0> control;   // the host parameter
    Port<1, 512, 0> signal;  // block 0
};

// A unit with one more block: block 1, the value of the voice being rendered.
class PortUnitTone : public PortUnit
{
public:
    Port<1, 512, 0> voiceSignal;  // block 1

    // Block 0 or 1.
    Port<1, 512, 0>& block (int b) noexcept { return b == 0 ? signal : voiceSignal; }
};

// A unit with 16 more blocks: blocks 1 to 16, one per unison voice.
class PortUnitTones : public PortUnit
{
public:
    static constexpr int numUnisonBlocks = 16;
    Port<1, 512, 0> unisonSignals[numUnisonBlocks];  // blocks 1 to 16 (unison voice 0 to 15)

    // Block 0 to 16.
    Port<1, 512, 0>& block (int b) noexcept { return b == 0 ? signal : unisonSignals[b - 1]; }
};
} // namespace vn
