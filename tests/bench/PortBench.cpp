// Block arithmetic on constant and per-sample blocks, and the fast two-to-the-x over a block.
#include "core/AudioMath.h"
#include "core/Port.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using Block = vn::Port<1, 512, 0>;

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
        t->perSample = perSample;
        t->data[0] = 0.5f;
        t->multiplyAffine (*o, 0.5f, 0.25f, 512);
        benchmark::DoNotOptimize (t->data);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (multiplyAffine)->Arg (0)->Arg (1);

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
    for (int i = 0; i < 512; ++i)
        t->data[i] = 0.01f * static_cast<float> (i) - 2.0f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < 512; ++i)
            sum += math->fastExp2 (t->data[i]);
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * 512);
}
BENCHMARK (fastExp2Block);
} // namespace
