/*
 * Runs one recursive low-pass step per sample and channel, and forms the high-pass as the input
 * minus that low-pass. Both public calls go through run, which works on local copies of the two
 * channel states, takes the coefficient per sample or once per block, and stores the states for
 * the next call.
 */
#include "synth/OnePole.h"

namespace vn
{
OnePole::OnePole (AudioNode* parentNode, const PortRecord& record)
    : Filter (parentNode), input (record.input), cutoff (record.cutoff), output (record.output)
{
    cursors[0] = cursors[1] = nullptr;
    outputCursors[0] = outputCursors[1] = nullptr;
}

void OnePole::reset()
{
    stateLeft = 0.0;
    stateRight = 0.0;
}

void OnePole::processLowPass (int n) noexcept { run<false> (n); }
void OnePole::processHighPass (int n) noexcept { run<true> (n); }

namespace
{
template <bool highPass>
inline float onePoleStep (float in, double a, double& s) noexcept
{
    const double x = static_cast<double> (in);
    // With a = 0.75 and a state of 0, a steady input of 1 gives 0.25, then 0.4375, leaving
    // antiDenormal aside.
    s = x * (1.0 - a) + a * s + Filter::antiDenormal;
    const float low = static_cast<float> (s);
    return highPass ? in - low : low;
}
} // namespace

template <bool highPass>
void OnePole::run (int n) noexcept
{
    cursors[0] = input->channel[0];
    cursors[1] = input->channel[1];
    outputCursors[0] = output->channel[0];
    outputCursors[1] = output->channel[1];
    const double omegaFactor = math->filterOmegaFactor;
    double left = stateLeft;
    double right = stateRight;

    if (cutoff->perSample)
    {
        const float* c = cutoff->channel[0];
        for (int i = 0; i < n; ++i)
        {
            const double a = onePoleCoefficient (c[i], omegaFactor);
            // Both inputs are read before either output is written, since output may be the same
            // port as input.
            const float inLeft = *cursors[0]++;
            const float inRight = *cursors[1]++;
            *outputCursors[0]++ = onePoleStep<highPass> (inLeft, a, left);
            *outputCursors[1]++ = onePoleStep<highPass> (inRight, a, right);
        }
    }
    else
    {
        const double a = onePoleCoefficient (cutoff->data[0], omegaFactor);
        for (int i = 0; i < n; ++i)
        {
            const float inLeft = *cursors[0]++;
            const float inRight = *cursors[1]++;
            *outputCursors[0]++ = onePoleStep<highPass> (inLeft, a, left);
            *outputCursors[1]++ = onePoleStep<highPass> (inRight, a, right);
        }
    }

    stateLeft = left;
    stateRight = right;
    // A NaN or infinity would feed back into every later sample, so a bad value in either channel
    // clears both states.
    if (! allFinite (stateLeft, stateRight))
        reset();
}
} // namespace vn
