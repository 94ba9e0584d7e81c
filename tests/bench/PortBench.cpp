// Block arithmetic on constant and per-sample blocks, the fast two-to-the-x over a block, and
// the two cutoff smoothers of a voice on per-sample targets, one after the other or side by side.
#include "core/AudioMath.h"
#include "core/AudioNode.h"
#include "core/Port.h"
#include "synth/ParameterSmoother.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using Block = vn::Port<1, 512, 0>;

// The argument puts both blocks in the same form: 0 makes target and operand constant, 1 makes
// both per-sample. Mixed forms are not timed.
void multiplyAffine (benchmark::State& state)
{
    const bool perSample = state.range (0) != 0;
    auto t = std::make_unique<Block>();
    auto o = std::make_unique<Block>();
    o->perSample = perSample;
    for (int i = 0; i < 512; ++i)
        o->data[i] = 0.001f * static_cast<float> (i);
    for (auto _ : state)
    {
        // The call works in place, so the form and first sample are set again before each one;
        // samples 1 to 511 stay as the previous iteration left them.
        t->perSample = perSample;
        t->data[0] = 0.5f;
        t->multiplyAffine (*o, 0.5f, 0.25f, 512);
        benchmark::DoNotOptimize (t->data);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (multiplyAffine)->Arg (0)->Arg (1);

// The target is not reset between iterations, so each call starts from the previous result.
void addScaled (benchmark::State& state)
{
    auto t = std::make_unique<Block>();
    auto o = std::make_unique<Block>();
    t->perSample = true;
    o->perSample = true;
    for (auto _ : state)
    {
        t->addScaled (*o, 0.5f, 512);
        benchmark::DoNotOptimize (t->data);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (addScaled);

void fastExp2Block (benchmark::State& state)
{
    auto math = std::make_unique<vn::AudioMath>();
    auto t = std::make_unique<Block>();
    // The inputs rise from -2.0 to 3.11 in steps of 0.01, so the exponents cover both signs and
    // fractional values.
    for (int i = 0; i < 512; ++i)
        t->data[i] = 0.01f * static_cast<float> (i) - 2.0f;
    for (auto _ : state)
    {
        // Summing uses every result with a single sink per block; the additions are part of the
        // measured time.
        float sum = 0.0f;
        for (int i = 0; i < 512; ++i)
            sum += math->fastExp2 (t->data[i]);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (fastExp2Block);
} // namespace

// Arg: 0 two process calls, 1 one processPair call.
void cutoffSmoothers (benchmark::State& state)
{
    const bool pair = state.range (0) != 0;
    auto root = std::make_unique<vn::AudioNode> (nullptr);
    auto a = std::make_unique<Block>();
    auto b = std::make_unique<Block>();
    vn::ParameterSmoother first (root.get(), a.get(), 0.75f), second (root.get(), b.get(), 0.75f);
    int turn = 0;
    for (auto _ : state)
    {
        // A new moving target each block, as an envelope gives.
        a->perSample = b->perSample = true;
        for (int i = 0; i < 512; ++i)
        {
            // A ramp from 0 to 0.63 that repeats every 64 samples and starts one step later each
            // block: at turn 1, sample 0 is 0.01 and sample 63 is 0. This fill is timed too,
            // equally for both arguments.
            a->data[i] = 0.01f * static_cast<float> ((i + turn) & 63);
            b->data[i] = 0.5f * a->data[i];
        }
        ++turn;
        if (pair)
            vn::ParameterSmoother::processPair (first, second, 512);
        else
        {
            first.process (512);
            second.process (512);
        }
        benchmark::DoNotOptimize (a->data);
        benchmark::DoNotOptimize (b->data);
    }
    // An item is one sample position, so its time covers both smoothers.
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (cutoffSmoothers)->ArgName ("pair")->Arg (0)->Arg (1);
