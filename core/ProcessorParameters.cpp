/*
 * Ties host parameter indices to the ports that store their values and registers the parameters in
 * index order. A table of port pointers is filled first, and a slot left null marks an index
 * without a port-store member. Lookup by index and registration both read that table, so the two
 * agree. Names, kinds and expected step counts come from the host parameter list. Registration has
 * to start from an empty processor, because a parameter's place in the order is its index.
 */
#include "core/ProcessorParameters.h"

#include "core/AudioProcessorBase.h"
#include "core/HostParameterList.h"

#include <array>

namespace vn
{
namespace
{
using ControlPort = PortBase<1, 1>;

// Builds the table anew on each call. The pointers refer into p and own nothing, so p has to
// outlive their use.
std::array<ControlPort*, ProcessorParameters::count> makeTable (AllPorts& p)
{
    std::array<ControlPort*, ProcessorParameters::count> t {};
    // Indices are not range-checked here, and setting one twice keeps the later port.
    auto set = [&t] (int index, ControlPort& port) { t[static_cast<std::size_t> (index)] = &port; };

    set (0, p.quality);
    set (2, p.playMode);
    set (3, p.glideMode);
    set (4, p.masterVolume);
    set (6, p.pitchbendRange);

    // Eight indices per oscillator, with its two wave cells at offsets 0 and 6: for o = 1,
    // cellWave[2] is at 16 and cellWave[3] at 22.
    for (int o = 0; o < 3; ++o)
    {
        const int b = 8 + 8 * o;
        set (b, p.cellWave[2 * o]);
        set (b + 1, p.oscPitch[o].control);
        set (b + 2, p.oscDetune[o]);
        set (b + 3, p.oscPan[o]);
        set (b + 4, p.oscVolume[o].control);
        set (b + 5, p.oscGlide[o]);
        set (b + 6, p.cellWave[2 * o + 1]);
        set (b + 7, p.oscCrossfade[o].control);
    }

    set (32, p.volAttack);
    set (34, p.volDecay);
    set (35, p.volLoop);
    set (36, p.volRelease);
    for (int e = 0; e < 2; ++e)
    {
        const int b = 40 + 8 * e;
        set (b, p.egAttack[e]);
        set (b + 2, p.egDecay[e]);
        set (b + 3, p.egLoop[e]);
        set (b + 4, p.egRelease[e]);
    }

    for (int l = 0; l < 2; ++l)
    {
        const int b = 56 + 8 * l;
        set (b, p.lfoWave[l]);
        set (b + 1, p.lfoSpeedType[l]);
        set (b + 2, p.lfoLoopLength[l]);
        set (b + 3, p.lfoSpeed[l].control);
        set (b + 4, p.lfoLevel[l].control);
    }
    for (int g = 0; g < 2; ++g)
    {
        const int b = 72 + 8 * g;
        set (b, p.globalLfoWave[g]);
        set (b + 1, p.globalLfoSpeedType[g]);
        set (b + 2, p.globalLfoLoopLength[g]);
        set (b + 3, p.globalLfoSpeed[g]);
    }

    for (int f = 0; f < 2; ++f)
    {
        const int b = 88 + 8 * f;
        set (b, p.filters[f].type);
        set (b + 1, p.filters[f].cutoff.control);
        set (b + 2, p.filters[f].resonance.control);
    }

    set (108, p.velocityToEg[0]);
    set (109, p.velocityToEg[1]);
    for (int i = 0; i < 3; ++i)
        set (128 + i, p.oscToOscFm[i]);

    // Host order of the filter amounts: Vel., EG 1, EG 2, LFO 1-4, then Key (cutoff only).
    static constexpr int cutoffSources[] = { 0, 2, 3, 4, 5, 6, 7, 1 };
    // Seven entries in rows of eight, so 167 and 175 stay null.
    static constexpr int resonanceSources[] = { 0, 2, 3, 4, 5, 6, 7 };
    for (int f = 0; f < 2; ++f)
    {
        for (int i = 0; i < 8; ++i)
            set (144 + 8 * f + i, p.filters[f].cutoffAmount[cutoffSources[i]]);
        for (int i = 0; i < 7; ++i)
            set (160 + 8 * f + i, p.filters[f].resonanceAmount[resonanceSources[i]]);
    }

    for (int i = 0; i < 6; ++i)
        set (184 + i, p.egOscToOscFm[i]);

    // The position gives the host index, the entry gives the array element: 216 carries
    // lfoSpeedAmount[4] and 218 carries lfoSpeedAmount[0]. Elements 6 and 7 sit apart at 236 and
    // 237, and 225 stays null.
    static constexpr int lfoSpeedOrder[] = { 4, 5, 0, 1, 2, 3, 8, 9, 10 };
    for (int i = 0; i < 9; ++i)
        set (216 + i, p.lfoSpeedAmount[lfoSpeedOrder[i]]);
    set (226, p.lfoSpeedAmount[11]);
    set (227, p.lfoSpeedAmount[12]);
    set (236, p.lfoSpeedAmount[6]);
    set (237, p.lfoSpeedAmount[7]);

    for (int o = 0; o < 3; ++o)
    {
        // The FM rows are eight apart, so numPitchAmountSources may be at most 8: a ninth source
        // for o = 0 would land on 278, the first slot for o = 1.
        for (int s = 0; s < numPitchAmountSources; ++s)
        {
            set (240 + 10 * o + s, p.pitchAmount[s][o]);
            set (270 + 8 * o + s, p.fmAmount[s][o]);
        }
        for (int s = 0; s < numVolumeAmountSources; ++s)
            set (294 + 10 * o + s, p.volumeAmount[s][o]);

        // Vel., EG 1, EG 2, LFO 1-4, two placeholders, then Keytrack.
        static constexpr int crossfadeSources[] = { 0, 2, 3, 4, 5, 6, 7 };
        for (int i = 0; i < 7; ++i)
            set (324 + 10 * o + i, p.crossfadeAmount[crossfadeSources[i]][o]);
        set (333 + 10 * o, p.crossfadeAmount[crossfadeSourceKeytrack][o]);
    }

    set (354, p.unisonVoices);
    set (355, p.unisonDetune);
    set (356, p.unisonSpread);
    set (357, p.unisonDamping);

    static constexpr int lfoLevelOrder[] = { 4, 5, 0, 1, 2, 3, 6, 7, 8 };
    for (int i = 0; i < 9; ++i)
        set (368 + i, p.lfoLevelAmount[lfoLevelOrder[i]]);
    set (378, p.lfoLevelAmount[9]);
    set (379, p.lfoLevelAmount[10]);

    for (int o = 0; o < 3; ++o)
        set (388 + o, p.oscRouting[o]);

    // Nine indices per macro, the value and then its eight factors: m = 3 has its value at 419 and
    // its factors at 420 to 427.
    for (int m = 0; m < 4; ++m)
    {
        set (392 + 9 * m, p.macros[m].value);
        for (int f = 0; f < 8; ++f)
            set (393 + 9 * m + f, p.macros[m].factor[f]);
    }

    set (450, p.modulationMode);
    return t;
}
} // namespace

PortBase<1, 1>* ProcessorParameters::storePort (AllPorts& ports, int index)
{
    if (index < 0 || index >= count)
        return nullptr;
    return makeTable (ports)[static_cast<std::size_t> (index)];
}

void ProcessorParameters::registerAll (AudioProcessorBase& processor)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    jassert (processor.getNumParameters() == 0);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    const auto table = makeTable (*processor.ports);
    // Each pass has to register exactly one parameter, placeholders included, or the later ones
    // would shift away from their listed index.
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = HostParameterList::find (i);
        jassert (entry != nullptr);
        const juce::String name (juce::CharPointer_UTF8 (entry->name.c_str()));

        if (entry->kind == HostParameterList::reserved)
            processor.addReservedParameters (1);
        else if (auto* port = table[static_cast<std::size_t> (i)])
        {
            // The port converts between steps and stored values with its own step count, so that
            // count has to match the list.
            jassert (port->steps == entry->steps);
            processor.addParameter (port, name, entry->kind);
        }
        else
            processor.createParameter (name, entry->steps, entry->kind);
    }
}
} // namespace vn
