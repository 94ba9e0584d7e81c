/*
 * Builds wave tables in stages that each read what the previous one wrote: points become a
 * polygon, the polygon a drawn wave, and the drawn wave a mip pyramid. The cubic and band-limited
 * classes build the pyramid in a private buffer and commit it to the slot together with its phase
 * tables. The display and spectrum tables are separate copies written last, so a reader on another
 * thread never touches the working buffers. Calling a stage early makes it work from the previous
 * contents.
 */
#include "synth/Wave.h"

#include <algorithm>

namespace vn
{
namespace
{
    // Stores each float atomically while the tables stay plain float arrays; relaxed order keeps
    // single values whole but does not order one entry against another.
    void storeRelaxed (float& f, float x) noexcept { __atomic_store (&f, &x, __ATOMIC_RELAXED); }
} // namespace

//==============================================================================
Wave::Wave (AudioNode* parentNode, WaveSlotPorts& waveSlot, bool isStepped)
    : AudioNode (parentNode), slot (waveSlot), stepped (isStepped)
{
    std::fill (std::begin (displayTable), std::end (displayTable), 0.0f);
    std::fill (std::begin (polygonX), std::end (polygonX), 0);
    std::fill (std::begin (polygonY), std::end (polygonY), 0.0f);
    slot.drawnWave.perSample = true;
    slot.mipPyramid.perSample = true;
}

Wave::~Wave() = default;

void Wave::buildTables() { buildPyramid(); }

// Takes a snapshot of the points; renderSpline uses only the polygon and its count, so later point
// changes have no effect until this runs again.
void Wave::collectPoints() noexcept
{
    waveTables::PointValues points[waveTables::numPoints];
    for (int i = 0; i < waveTables::numPoints; ++i)
    {
        const auto& p = slot.points[i];
        points[i].type = p.type.getStepIndex();
        points[i].xStep = p.x.getStepIndex();
        points[i].y = p.y.read();
    }
    polygonCount = waveTables::collectPolygon (points, polygonX, polygonY);
}

void Wave::renderSpline() noexcept
{
    waveTables::renderSpline (polygonX, polygonY, polygonCount, slot.drawnWave.channel[0]);
}

void Wave::buildPyramid() noexcept
{
    waveTables::buildPyramid (slot.drawnWave.channel[0], slot.mipPyramid.channel[0]);
}

// Must follow buildTables, because it copies level 0 from the slot's pyramid, not from the drawn
// wave.
void Wave::updateDisplayTable() noexcept
{
    const float* level0 = slot.mipPyramid.channel[0];
    for (int k = 0; k < waveTables::displaySize; ++k)
        storeRelaxed (displayTable[k], level0[k]);
}

//==============================================================================
WaveCubic::WaveCubic (AudioNode* parentNode, WaveSlotPorts& waveSlot, bool isStepped)
    : Wave (parentNode, waveSlot, isStepped), nextPyramid (new float[(size_t) waveTables::pyramidSize])
{
    slot.phaseTables.perSample = true;
    std::fill (nextPyramid.get(), nextPyramid.get() + waveTables::pyramidSize, 0.0f);
}

void WaveCubic::buildTables()
{
    waveTables::buildPyramid (slot.drawnWave.channel[0], nextPyramid.get());
    commitPyramid (nextPyramid.get());
}

// The phase tables are built while the slot still holds the old pyramid, because unchanged rows
// are found by comparing the two. Copying first would make every row look unchanged and leave old
// phase entries in place.
void WaveCubic::commitPyramid (const float* pyramid) noexcept
{
    float* current = slot.mipPyramid.channel[0];
    waveTables::buildPhaseTables (pyramid, slot.phaseTables.channel[0], current);
    std::copy (pyramid, pyramid + waveTables::pyramidSize, current);
}

//==============================================================================
WaveBandlimited::WaveBandlimited (AudioNode* parentNode, Port<1, 1, 5>& quality, WaveSlotPorts& waveSlot)
    : WaveCubic (parentNode, waveSlot, true), qualityPort (quality)
{
    std::fill (std::begin (transforms), std::end (transforms), nullptr);
    // Entry 0 serves the full drawn wave and entry g + 1 serves pyramid level g, so level 5 uses
    // entry 6.
    transforms[0] = new RealFft (waveTables::drawnSize);
    for (int g = 0; g < waveTables::numLevels; ++g)
        transforms[g + 1] = new RealFft (waveTables::levelSize (g));

    // One allocation holds all level spectra, laid out with the same offsets as the pyramid
    // levels; levelSpectra only points into it and owns nothing.
    levelSpectrumData.reset (new float[(size_t) waveTables::pyramidSize]);
    std::fill (levelSpectrumData.get(), levelSpectrumData.get() + waveTables::pyramidSize, 0.0f);
    for (int g = 0; g < waveTables::numLevels; ++g)
        levelSpectra[g] = levelSpectrumData.get() + waveTables::levelOffset (g);

    std::fill (std::begin (workBuffer), std::end (workBuffer), 0.0f);
    std::fill (std::begin (waveSpectrum), std::end (waveSpectrum), 0.0f);
    std::fill (std::begin (spectrumTable), std::end (spectrumTable), 0.0f);
}

// The transforms are held as raw pointers because the band-limiting code takes the array itself,
// so they are deleted here.
WaveBandlimited::~WaveBandlimited()
{
    for (auto*& t : transforms)
    {
        delete t;
        t = nullptr;
    }
}

void WaveBandlimited::buildTables()
{
    const int q = qualityPort.getStepIndex();
    if (q <= 2)
    {
        waveTables::buildPyramid (slot.drawnWave.channel[0], nextPyramid.get());
        commitPyramid (nextPyramid.get());
        // Has to come after the commit, since it transforms the level held in the slot's pyramid.
        buildSpectrumTable();
    }
    else
    {
        buildBandlimited();
    }
    publishSpectrumTable();
}

void WaveBandlimited::buildSpectrumTable() noexcept
{
    waveTables::buildSpectrumTable (*transforms[1 + waveTables::spectrumLevel], slot.mipPyramid.channel[0],
                                    levelSpectra[waveTables::spectrumLevel]);
}

// The new pyramid goes through nextPyramid as in the other branch, so commitPyramid can still
// compare it with the current one.
void WaveBandlimited::buildBandlimited() noexcept
{
    const waveTables::BandlimitBuffers buffers { transforms, waveSpectrum, levelSpectra, workBuffer };
    waveTables::buildBandlimitedPyramid (buffers, slot.drawnWave.channel[0], nextPyramid.get());
    commitPyramid (nextPyramid.get());
}

// Copies from the working spectrum, so it runs after the tables are built, whichever quality
// branch was taken.
void WaveBandlimited::publishSpectrumTable() noexcept
{
    const float* level5 = levelSpectra[waveTables::spectrumLevel];
    for (int k = 0; k < waveTables::spectrumSize; ++k)
        storeRelaxed (spectrumTable[k], level5[k]);
}
} // namespace vn
