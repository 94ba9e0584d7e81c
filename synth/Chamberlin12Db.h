#pragma once

#include "synth/Filter.h"

#include <cstdint>

namespace vn
{
/*  Chamberlin state-variable 12 dB filter with five outputs. Cutoff and resonance are each
    either one constant or one value per sample; the coefficient paths below give the same
    results as evaluating the laws before every sample, but evaluate exp and sin only as often
    as the ports require.
*/
class Chamberlin12Db : public Filter
{
public:
    struct PortRecord
    {
        const PortBase<2, 512>* input;
        const PortBase<1, 512>* cutoff;
        const PortBase<1, 512>* resonance;  // null: damping keeps its value (1.0 unless set)
        PortBase<2, 512>* output;           // may be input
    };

    enum Response
    {
        lowPass,
        highPass,
        bandPass,
        peak,   // low - high
        notch   // low + high
    };

    Chamberlin12Db (AudioNode* parentNode, const PortRecord& record);
    ~Chamberlin12Db() override = default;

    // One state-variable update per sample and channel over n samples (1 to 512).
    void processLowPass (int n) noexcept { run<lowPass> (n); }
    void processHighPass (int n) noexcept { run<highPass> (n); }
    void processBandPass (int n) noexcept { run<bandPass> (n); }
    void processPeak (int n) noexcept { run<peak> (n); }
    void processNotch (int n) noexcept { run<notch> (n); }

    /*  A 24 dB filter: first, then second on first's output in place, as first.process...(n)
        followed by second.process...(n) would run them, sample for sample the same. second
        must read and write first's output block, share first's cutoff port and have no
        resonance port (as the filter slots build their two stages). Both stages run in one
        loop, so the coefficient of a per-sample cutoff is computed once for both.
    */
    static void processLowPass24 (Chamberlin12Db& first, Chamberlin12Db& second, int n) noexcept { runSerial<lowPass> (first, second, n); }
    static void processHighPass24 (Chamberlin12Db& first, Chamberlin12Db& second, int n) noexcept { runSerial<highPass> (first, second, n); }
    static void processBandPass24 (Chamberlin12Db& first, Chamberlin12Db& second, int n) noexcept { runSerial<bandPass> (first, second, n); }

    /*  Two filter slots in series on one stereo block, in place: slot a's stages, then slot
        b's, each sample through all of them in one loop, with the same results as running the
        stages one after the other over the whole block. A slot is one stage (a 12 dB response)
        or two (24 dB: its second stage has no resonance port). Only for stages that work in
        place on block and whose resonance is a constant (the cutoff may be either); otherwise
        returns false and touches nothing. With output, the results go there (as a copy of block
        after the pass would leave them) and block keeps its input.
    */
    struct Slot
    {
        Chamberlin12Db* first = nullptr;
        Chamberlin12Db* second = nullptr;  // null for a 12 dB slot
        int response = lowPass;
    };
    static bool processInSeries (const Slot& a, const Slot& b, PortBase<2, 512>& block, int n,
                                 PortBase<2, 512>* output = nullptr) noexcept;

    // Clears low and band of both channels; frequency and damping stay.
    void reset() override;

    // reset() when a state value is not finite; every run ends with it.
    void resetIfNotFinite() noexcept
    {
        if (! allFinite (lowLeft, bandLeft, lowRight, bandRight))
            reset();
    }

    const PortBase<2, 512>* input;
    const PortBase<1, 512>* cutoff;
    const PortBase<1, 512>* resonance;
    PortBase<2, 512>* output;
    const float* cursors[2];
    float* outputCursors[2];
    double lowLeft = 0.0, highLeft = 0.0, bandLeft = 0.0;
    double lowRight = 0.0, highRight = 0.0, bandRight = 0.0;
    double frequency = 0.0;  // f after the stability clamp
    double damping = 1.0;    // q

    // The coefficient (before the clamp) of the last per-sample cutoff value, kept from block
    // to block: a settled modulation repeats one value, so exp and sin run once for it.
    struct CutoffCoefficient
    {
        double operator() (float cutoff, double omegaFactor) noexcept;

        // The coefficients of values 0 to n - 1 of a cutoff block, in a pass of their own ahead
        // of the recurrence: exp and sin then run back to back rather than between its samples.
        void fill (const float* cutoffs, double omegaFactor, double* coefficients, int n) noexcept;

        double coefficient = 0.0;
        double omegaFactor = 0.0;
        std::uint32_t bits = 0;
        bool valid = false;
    };
    CutoffCoefficient cutoffCoefficient;

private:
    template <int response>
    void run (int n) noexcept;


    template <int response>
    static void runSerial (Chamberlin12Db& first, Chamberlin12Db& second, int n) noexcept;
};
} // namespace vn
