/*
 * Carries a point edit from the host to finished tables. createWaves fills the wave slots, and
 * registerParameters gives each point's ports their wave number and place in the host list. A
 * later change finds its wave through that number in markChangedWave, which sets a dirty mark, and
 * advanceRebuilds picks the mark up on the audio thread. Both ends tolerate empty slots, so
 * changes and blocks that come before createWaves do nothing.
 */
#include "synth/WaveProcessor.h"

#include "core/AudioProcessorBase.h"
#include "core/EventIds.h"

namespace vn
{
namespace
{
    constexpr int numOscillatorWaves = 10;

    // True for the second and third shape of each envelope: the shapes start at 10, 13 and 16, so
    // 11 and 12 follow 10.
    bool followsAnotherSegment (int wave) noexcept
    {
        return wave == 11 || wave == 12 || wave == 14 || wave == 15 || wave == 17 || wave == 18;
    }
} // namespace

// The WaveData exists from here on, but the wave slots stay null until createWaves. The port table
// is only borrowed, and the destructor leaves it alone.
WaveProcessor::WaveProcessor (AudioProcessorBase* owner, WavePortGroup* portTable)
    : AudioProcessorMixin (owner), waveData (new WaveData()), wavePorts (portTable)
{
}

WaveProcessor::~WaveProcessor()
{
    for (auto*& wave : waves)
    {
        delete wave;
        wave = nullptr;
    }
    delete waveData;
    waveData = nullptr;
}

// Expects empty slots: the pointers are overwritten without deleting what they held.
void WaveProcessor::createWaves (int stepped)
{
    for (int i = 0; i < numWaves; ++i)
        waves[i] = new Wave (parent, ports->waveSlots[i], stepped != 0);
}

void WaveCubicProcessor::createWaves (int stepped)
{
    for (int i = 0; i < numWaves; ++i)
        waves[i] = new WaveCubic (parent, ports->waveSlots[i], stepped != 0);
}

// The stepped argument has no effect here; the envelope waves are built with true whatever the
// caller passes.
void WaveBandlimitedProcessor::createWaves (int)
{
    for (int i = 0; i < numOscillatorWaves; ++i)
        waves[i] = new WaveBandlimited (parent, ports->quality, ports->waveSlots[i]);
    for (int i = numOscillatorWaves; i < numWaves; ++i)
        waves[i] = new WaveCubic (parent, ports->waveSlots[i], true);
}

void WaveProcessor::registerParameters()
{
    // The count has to be read before the first parameter is added, because assignParameterIndices
    // numbers the points onward from it, three per point: wave 0 point 21 gets x index first +
    // 600, wave 10 point 1 first + 1200.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const int first = processor->getNumParameters();
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    waveData->assignParameterIndices (first);

    // Where each registered port goes in the owner's table (nowhere without a table).
    auto xEntry = [this] (int w, int p) { return wavePorts != nullptr ? &wavePorts[w].x[p] : nullptr; };
    auto yEntry = [this] (int w, int p) { return wavePorts != nullptr ? &wavePorts[w].y[p] : nullptr; };
    auto typeEntry = [this] (int w, int p) { return wavePorts != nullptr ? &wavePorts[w].type[p] : nullptr; };

    auto add = [this] (PortBase<1, 1>& port, const juce::String& name, int wave, PortBase<1, 1>** entry)
    {
        processor->addParameter (&port, name, waveShapeParameter);
        port.waveSlot = wave;
        if (entry != nullptr)
            *entry = &port;
    };

    // The order x, y, type must match assignParameterIndices, or the editor's indices would
    // address the wrong ports.
    auto addPoint = [&] (int wave, int p, const juce::String& prefix)
    {
        auto& point = ports->waveSlots[wave].points[p];
        add (point.x, prefix + "X", wave, xEntry (wave, p));
        add (point.y, prefix + "Y", wave, yEntry (wave, p));
        add (point.type, prefix + "Type", wave, typeEntry (wave, p));
    };

    // Oscillator waves: the first half of the points of all ten waves, then the second half.
    for (int half = 0; half < 2; ++half)
        for (int w = 0; w < numOscillatorWaves; ++w)
            for (int p = half * 20; p < half * 20 + 20; ++p)
                addPoint (w, p, "Wave" + juce::String (w + 1) + "." + juce::String (p + 1) + " ");

    // Envelope shapes. The first point of each is a fixed corner at x = 0: its x and type are
    // placeholders in the host list and keep the values written here for the instance's life.
    const char* envelopeWords[3] = { "VolEG", "EG1", "EG" };
    const char* segmentWords[3] = { "Attack", "Decay", "Loop" };
    for (int e = 0; e < 3; ++e)
        for (int s = 0; s < 3; ++s)
        {
            // For example, e = 1 and s = 2 give wave 15, the Loop shape of EG1.
            const int w = numOscillatorWaves + 3 * e + s;
            auto& slot = ports->waveSlots[w];
            for (int p = 0; p < WaveData::numPoints; ++p)
            {
                const juce::String prefix = juce::String (envelopeWords[e]) + " " + segmentWords[s] + " " + juce::String (p + 1) + " ";
                if (p >= 1)
                {
                    addPoint (w, p, prefix);
                    continue;
                }

                // The placeholder keeps the first point at three host entries like the others, so
                // the indices after it stay in step.
                auto* xPlaceholder = processor->addReservedParameters (1);
                if (wavePorts != nullptr)
                    wavePorts[w].x[0] = xPlaceholder;
                slot.points[0].x.write (0.0f);
                waveData->points[w].x[0] = 0;

                add (slot.points[0].y, prefix + "Y", w, yEntry (w, 0));

                auto* typePlaceholder = processor->addReservedParameters (1);
                if (wavePorts != nullptr)
                    wavePorts[w].type[0] = typePlaceholder;
                // The port's 1.0 goes with step 3, the highest type, in the editor's copy.
                // collectPolygon enters such a point three times, which makes the spline pass
                // through it.
                slot.points[0].type.write (1.0f);
                waveData->points[w].type[0] = 3;
            }
        }
}

int WaveProcessor::markChangedWave (int parameterIndex)
{
    auto* port = processor->getPort (parameterIndex);
    if (port == nullptr || port->kind != waveShapeParameter)
        return -1;
    const int w = port->waveSlot;
    if (w < 0 || w >= numWaves || waves[w] == nullptr)
        return -1;

    waves[w]->markDirty();
    // A change to wave 12 marks 12 and 11, but not 10. The index stays at 10 or above, since the
    // lowest follower is 11.
    if (followsAnotherSegment (w))
        waves[w - 1]->markDirty();
    return w;
}

void WaveProcessor::waveParameterChanged (int parameterIndex) { markChangedWave (parameterIndex); }

void WaveProcessor::prepareBlock (juce::AudioBuffer<float>&) { advanceRebuilds(); }

void WaveProcessor::advanceRebuilds() noexcept
{
    for (auto* wave : waves)
    {
        if (wave == nullptr)
            continue;

        // A wave in phase 1 does not look at its dirty mark, so a change made between the two
        // steps waits for the block after the tables. Waves advance independently: 19 dirty waves
        // all render in one block and all build tables in the next.
        if (wave->rebuildPhase == 0)
        {
            if (wave->takeDirty())
            {
                wave->collectPoints();
                wave->renderSpline();
                wave->rebuildPhase = 1;
            }
        }
        else
        {
            // The event goes last, so that its receiver finds the new tables and display copy in
            // place.
            wave->buildTables();
            wave->updateDisplayTable();
            wave->postActionEvent (eventids::waveTablesUpdated);
            wave->rebuildPhase = 0;
        }
    }
}

Wave* WaveProcessor::getWave (int waveIndex)
{
    return waveIndex >= 0 && waveIndex < numWaves ? waves[waveIndex] : nullptr;
}

// Ownership stays here; the pointer is valid until this processor is destroyed.
WaveData* WaveProcessor::getWaveData() { return waveData; }

const float* WaveProcessor::getDisplayTable (int waveIndex)
{
    auto* wave = getWave (waveIndex);
    return wave != nullptr ? wave->getDisplayTable() : nullptr;
}

int WaveProcessor::getDisplayTableSize() { return waveTables::displaySize; }

const float* WaveBandlimitedProcessor::getSpectrumTable (int waveIndex)
{
    if (waveIndex < 0 || waveIndex >= numOscillatorWaves || waves[waveIndex] == nullptr)
        return nullptr;
    // The cast relies on createWaves putting a WaveBandlimited in slots 0-9, hence the tighter
    // bound above.
    return static_cast<WaveBandlimited*> (waves[waveIndex])->getSpectrumTable();
}

int WaveBandlimitedProcessor::getSpectrumTableSize() { return waveTables::spectrumSize; }
} // namespace vn
