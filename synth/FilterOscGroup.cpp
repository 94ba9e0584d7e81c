#include "synth/FilterOscGroup.h"

#include <cstring>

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

// The signals of the oscillators whose routing is a or b, in oscillator order; returns how many.
int FilterOscGroup::collect (const int* codes, int a, int b, const PortBase<2, 512>** sources) const noexcept
{
    int count = 0;
    for (int osc = 0; osc < 3; ++osc)
        if (codes[osc] == a || codes[osc] == b)
            sources[count++] = oscSignal[osc];
    return count;
}

// filterBus := the constant 0 with every source added in turn (as addInto would), in one pass.
void FilterOscGroup::sumIntoBus (const PortBase<2, 512>* const* sources, int count, int n) noexcept
{
    if (count == 0)
    {
        filterBus->setConstant (0.0f);
        return;
    }
    filterBus->perSample = true;
    for (int ch = 0; ch < 2; ++ch)
    {
        float* bus = filterBus->channel[ch];
        const float* a = sources[0]->channel[ch];
        const float* b = sources[count > 1 ? 1 : 0]->channel[ch];
        const float* c = sources[count > 2 ? 2 : 0]->channel[ch];
        if (count == 1)
            std::memcpy (bus, a, sizeof (float) * static_cast<std::size_t> (n));
        else if (count == 2)
            for (int i = 0; i < n; ++i)
                bus[i] = a[i] + b[i];
        else
            for (int i = 0; i < n; ++i)
                bus[i] = (a[i] + b[i]) + c[i];
    }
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
    const PortBase<2, 512>* sources[3];
    int count = collect (codes, filter1Then2, filter1Then2, sources);
    const bool serial = count > 0;
    bool toFilter2 = false;
    for (const int code : codes)
        toFilter2 = toFilter2 || code == filter2Only || code == filter1Plus2 || code == filter1LeftFilter2Right;
    // With nothing through filter 1 first, filter 2's whole oscillators are summed in one pass.
    if (! serial)
        count = collect (codes, filter2Only, filter1Plus2, sources);
    sumIntoBus (sources, count, n);
    bool any = count > 0;
    // Nothing joins between the two filters: both run in one pass where they can, straight
    // into the voice output.
    const bool inSeries = serial && ! toFilter2 && FilterWrapper::processInSeries (*filter1Serial, *filter2, n, voiceOutput);
    if (serial && ! inSeries)
    {
        filter1Serial->process (n);
        for (int osc = 0; osc < 3; ++osc)
            if (codes[osc] == filter2Only || codes[osc] == filter1Plus2)
                addInto (*filterBus, *oscSignal[osc], n);
    }
    for (int osc = 0; osc < 3; ++osc)
        if (codes[osc] == filter1LeftFilter2Right)
        {
            addHalfIntoBus (*oscSignal[osc], 1, n);
            any = true;
        }

    if (! any)
    {
        voiceOutput->setConstant (0.0f);
    }
    else if (! inSeries)
    {
        filter2->process (n);
        voiceOutput->copyFrom (*filterBus, n);
    }

    // Filter 1's direct group: whole oscillators, then the left halves.
    count = collect (codes, filter1Only, filter1Plus2, sources);
    sumIntoBus (sources, count, n);
    bool any2 = count > 0;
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
