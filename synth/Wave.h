#pragma once

#include "core/AllPorts.h"
#include "core/AudioNode.h"
#include "synth/RealFft.h"
#include "synth/WaveTables.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vn
{
/*  One drawn wave: turns the 40 points of its wave slot into the tables the wave-table players
    read (the drawn wave, the mip pyramid and, from WaveCubic on, the 32-phase tables), and keeps
    the display copy the editor draws.

    A wave never rebuilds on its own: the wave processor runs step one (collectPoints, then
    renderSpline) and, on the next host block, step two (buildTables, then updateDisplayTable).
    Everything but markDirty runs on the audio thread.

    The display table (and a band-limited wave's spectrum table) is written with relaxed atomic
    stores and must be read with WaveData::readTable, so that the editor may draw it while the
    audio thread rebuilds it; a read during a rebuild may mix old and new values.
*/
class Wave : public AudioNode
{
public:
    Wave (AudioNode* parentNode, WaveSlotPorts& waveSlot, bool isStepped);
    ~Wave() override;

    // The tables of the class: here the mip pyramid.
    virtual void buildTables();

    // Reads the 40 points into the control polygon.
    void collectPoints() noexcept;
    // Evaluates the B-spline of the polygon into the drawn wave.
    void renderSpline() noexcept;
    // Drawn wave to mip pyramid.
    void buildPyramid() noexcept;
    // Copies pyramid level 0 into the display table.
    void updateDisplayTable() noexcept;

    // Any thread: the points changed. The port value is stored before, so release order makes
    // the next step one see it.
    void markDirty() noexcept { dirty.store (true, std::memory_order_release); }
    // Audio thread: tests and clears the flag at once, so a change racing with it is not lost.
    // A plain load first: the exchange, a locked instruction, only when there is something to take.
    bool takeDirty() noexcept
    {
        return dirty.load (std::memory_order_relaxed) && dirty.exchange (false, std::memory_order_acquire);
    }
    bool isDirty() const noexcept { return dirty.load (std::memory_order_acquire); }

    // 8,192 floats; read them with WaveData::readTable.
    const float* getDisplayTable() const noexcept { return displayTable; }

    WaveSlotPorts& slot;
    const bool stepped;

protected:
    float displayTable[waveTables::displaySize];
    std::atomic<bool> dirty { true };

public:
    // 0 idle, 1 spline rendered and tables pending (driven by the wave processor).
    int32_t rebuildPhase = 0;

protected:
    int32_t polygonX[waveTables::polygonCapacity];
    float polygonY[waveTables::polygonCapacity];
    int32_t polygonCount = 0;
};

// A wave whose tables include the 32-phase tables.
class WaveCubic : public Wave
{
public:
    WaveCubic (AudioNode* parentNode, WaveSlotPorts& waveSlot, bool isStepped);

    // Mip pyramid, then 32-phase tables.
    void buildTables() override;

protected:
    // Makes `pyramid` the slot's mip pyramid with its phase tables. Rows whose samples are the
    // same as in the slot's current pyramid keep their entries (they would come out the same):
    // the slot's phase tables always belong to the slot's pyramid, since only this wave writes
    // either.
    void commitPyramid (const float* pyramid) noexcept;

    // The pyramid being built (16,380 floats), before commitPyramid.
    std::unique_ptr<float[]> nextPyramid;
};

/*  An oscillator wave: its tables follow the "Quality" step. Steps 0 to 2 build the tables of
    WaveCubic plus the spectrum table; steps 3 and 4 band-limit every pyramid level with the
    FFT (each level keeps the lowest quarter of the bins its size could carry) and build the
    32-phase tables from that pyramid.
*/
class WaveBandlimited : public WaveCubic
{
public:
    WaveBandlimited (AudioNode* parentNode, Port<1, 1, 5>& quality, WaveSlotPorts& waveSlot);
    ~WaveBandlimited() override;

    void buildTables() override;

    void buildSpectrumTable() noexcept;
    void buildBandlimited() noexcept;

    // 256 floats, the 256-point spectrum of pyramid level 5 (bins 0 to 63 kept); read them with
    // WaveData::readTable.
    const float* getSpectrumTable() const noexcept { return spectrumTable; }

    Port<1, 1, 5>& qualityPort;

private:
    void publishSpectrumTable() noexcept;

    float workBuffer[waveTables::displaySize];
    float waveSpectrum[waveTables::drawnSize];
    std::unique_ptr<float[]> levelSpectrumData;  // the 12 level spectra back to back
    float* levelSpectra[waveTables::numLevels];
    RealFft* transforms[waveTables::numTransforms];
    // The published copy of the level-5 spectrum, the one the editor reads.
    float spectrumTable[waveTables::spectrumSize];
};
} // namespace vn
