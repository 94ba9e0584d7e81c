#include "synth/FilterOscGroup.h"

namespace vn
{
FilterOscGroup::FilterOscGroup (AudioNode* parentNode, const PortRecord& record)
    : AudioNode (parentNode),
      filter1Cutoff (record.filter1Cutoff),
      filter1Resonance (record.filter1Resonance),
      filter1Type (record.filter1Type),
      filter2Cutoff (record.filter2Cutoff),
      filter2Resonance (record.filter2Resonance),
      filter2Type (record.filter2Type),
      oscSignal { record.osc1Signal, record.osc2Signal, record.osc3Signal },
      oscRouting { record.osc1Routing, record.osc2Routing, record.osc3Routing },
      voiceOutput (record.voiceOutput),
      filterBus (&ports->filterBus)
{
    const FilterWrapper::PortRecord first { filterBus, filter1Cutoff, filter1Resonance, filter1Type, filterBus };
    filter1Serial = std::make_unique<FilterWrapper> (this, first);
    filter1Direct = std::make_unique<FilterWrapper> (this, first);
    filter2 = std::make_unique<FilterWrapper> (this, FilterWrapper::PortRecord { filterBus, filter2Cutoff, filter2Resonance, filter2Type, filterBus });
}

FilterOscGroup::~FilterOscGroup()
{
    filter1Serial.reset();
    filter1Direct.reset();
    filter2.reset();
}

void FilterOscGroup::reset() noexcept
{
    filter1Serial->reset();
    filter1Direct->reset();
    filter2->reset();
}

void FilterOscGroup::addInto (PortBase<2, 512>& target, const PortBase<2, 512>& source, int n) noexcept
{
    if (target.perSample)
        target.add (source, n);
    else
        target.copyFrom (source, n);
}

// Adds one channel of source into the same channel of filterBus; a bus that holds a constant
// becomes a block with the other channel silent.
void FilterOscGroup::addHalfIntoBus (const PortBase<2, 512>& source, int ch, int n) noexcept
{
    float* bus = filterBus->channel[ch];
    const float* in = source.channel[ch];
    if (filterBus->perSample)
    {
        for (int i = 0; i < n; ++i)
            bus[i] += in[i];
        return;
    }
    float* other = filterBus->channel[1 - ch];
    for (int i = 0; i < n; ++i)
    {
        other[i] = 0.0f;
        bus[i] = in[i];
    }
    filterBus->perSample = true;
}

void FilterOscGroup::process (int n) noexcept
{
    if (n <= 0)
        return;

    // Each oscillator's routing, read once for the whole call (-1: silent).
    int codes[3];
    for (int osc = 0; osc < 3; ++osc)
        codes[osc] = sounds (osc) ? routing (osc) : -1;

    // Filter 2's group: the serial path through filter 1 first, then the oscillators that go
    // to filter 2 directly and the right halves of the split ones.
    filterBus->setConstant (0.0f);
    bool any = false;
    bool toFilter2 = false;
    for (int osc = 0; osc < 3; ++osc)
    {
        if (codes[osc] == filter1Then2)
        {
            addInto (*filterBus, *oscSignal[osc], n);
            any = true;
        }
        toFilter2 = toFilter2 || codes[osc] == filter2Only || codes[osc] == filter1Plus2
                    || codes[osc] == filter1LeftFilter2Right;
    }
    // Nothing joins between the two filters: both run in one pass where they can.
    const bool inSeries = any && ! toFilter2 && FilterWrapper::processInSeries (*filter1Serial, *filter2, n);
    if (any && ! inSeries)
        filter1Serial->process (n);

    for (int osc = 0; osc < 3; ++osc)
        if (codes[osc] == filter2Only || codes[osc] == filter1Plus2)
        {
            addInto (*filterBus, *oscSignal[osc], n);
            any = true;
        }
    for (int osc = 0; osc < 3; ++osc)
        if (codes[osc] == filter1LeftFilter2Right)
        {
            addHalfIntoBus (*oscSignal[osc], 1, n);
            any = true;
        }

    if (any)
    {
        if (! inSeries)
            filter2->process (n);
        voiceOutput->copyFrom (*filterBus, n);
    }
    else
    {
        voiceOutput->setConstant (0.0f);
    }

    // Filter 1's direct group: whole oscillators, then the left halves.
    filterBus->setConstant (0.0f);
    bool any2 = false;
    for (int osc = 0; osc < 3; ++osc)
        if (codes[osc] == filter1Only || codes[osc] == filter1Plus2)
        {
            addInto (*filterBus, *oscSignal[osc], n);
            any2 = true;
        }
    for (int osc = 0; osc < 3; ++osc)
        if (codes[osc] == filter1LeftFilter2Right)
        {
            addHalfIntoBus (*oscSignal[osc], 0, n);
            any2 = true;
        }

    if (any2)
    {
        filter1Direct->process (n);
        addInto (*voiceOutput, *filterBus, n);
    }

    for (int osc = 0; osc < 3; ++osc)
        if (codes[osc] == bypass)
            addInto (*voiceOutput, *oscSignal[osc], n);
}
} // namespace vn
