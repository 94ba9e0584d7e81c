// The whole synth processor with held notes, 512 samples per iteration at 48 kHz (one host
// block, or 8 of 64, 16 of 32 samples, or 512 of one): the default document with 8 notes (also with
// every oscillator off, the envelopes, LFOs and modulation nodes alone), and the stress sound (the settings of
// tools/polyra-render/stress.txt: polyphony 32, three oscillators with both cells on waves at 16
// unison voices, "Normal, Bandlimited", both filters 24 dB low-pass in series) with 32 notes.
// The counter "pct_core" is CPU time over audio time in percent of one core.
//
// The processor's start-up reads and writes its settings and preset library under HOME; the
// benchmark points HOME and XDG_CONFIG_HOME at a fresh temporary folder first.

#include "plugin/AudioProcessor.h"
#include "core/HostParameterList.h"
#include "core/Port.h"
#include "core/Settings.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A fresh folder for HOME, made once and removed at exit (without JUCE, which is shut down
// by then).
struct Home
{
    std::string path;

    Home()
    {
        char pattern[] = "/tmp/polyra-synth-bench-XXXXXX";
        if (mkdtemp (pattern) == nullptr)
            std::abort();
        path = pattern;
        setenv ("HOME", path.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
    }

    ~Home()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }
};

void benchmarkHome()
{
    static Home home;
}

// Parameter name and value; stepped parameters take a step index, as in the settings files.
using Setting = std::pair<const char*, float>;

const std::vector<Setting> stressSettings = {
    { "Quality", 4 },          { "Unisono Voices", 15 },  { "OSC 1 Wave 1", 1 },      { "OSC 1 Wave 2", 2 },
    { "OSC 2 Wave 1", 2 },     { "OSC 2 Wave 2", 1 },     { "OSC 3 Wave 1", 1 },      { "OSC 3 Wave 2", 4 },
    { "OSC 1 Crossfade", 0.5f }, { "OSC 2 Crossfade", 0.5f }, { "OSC 3 Crossfade", 0.5f }, { "OSC 1 Volume", 0.4f },
    { "OSC 2 Volume", 0.4f },  { "OSC 3 Volume", 0.4f },  { "Filter 1 Type", 8 },     { "Filter 2 Type", 8 },
    { "Cutoff 1", 0.7f },      { "Resonance 1", 0.3f },   { "Cutoff 2", 0.6f },       { "Resonance 2", 0.3f },
    { "OSC 1 Routing", 0 },    { "OSC 2 Routing", 0 },    { "OSC 3 Routing", 0 },     { "Master Volume", 0.1f },
};

const std::vector<Setting> oscillatorsOffSettings = {
    { "OSC 1 Wave 1", 0 }, { "OSC 1 Wave 2", 0 }, { "OSC 2 Wave 1", 0 },
    { "OSC 2 Wave 2", 0 }, { "OSC 3 Wave 1", 0 }, { "OSC 3 Wave 2", 0 },
};

struct Synth
{
    std::unique_ptr<vn::AudioProcessor> processor;
    int hostBlock;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer noMidi;

    Synth (int polyphony, const std::vector<Setting>& settings, int notes, int hostBlockSize = blockSize)
        : hostBlock (hostBlockSize), buffer (2, hostBlockSize)
    {
        benchmarkHome();
        vn::setSetting ("Polyphony", juce::String (polyphony));
        processor.reset (vn::createProcessor());
        processor->prepareToPlay (sampleRate, hostBlock);
        for (const auto& [name, value] : settings)
        {
            const int index = vn::HostParameterList::indexOf (name);
            const auto* entry = vn::HostParameterList::find (index);
            if (entry == nullptr)
                continue;
            const float v = entry->steps > 0 ? vn::valueFromStepIndex (static_cast<int> (value), entry->steps) : value;
            processor->setParameter (index, v);
        }
        // The wave rebuilds and the smoothers settle before the notes; the notes as
        // polyra-render holds them (36, 38, ...; velocity 100).
        for (int k = 0; k < 10; ++k)
            render (noMidi);
        juce::MidiBuffer on;
        for (int i = 0; i < notes; ++i)
            on.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * i, static_cast<juce::uint8> (100)), 0);
        render (on);
        for (int k = 0; k < 10; ++k)
            render (noMidi);
    }

    ~Synth() { processor->releaseResources(); }

    void render (juce::MidiBuffer& midi)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
    }
};

void run (benchmark::State& state, Synth& synth)
{
    for (auto _ : state)
    {
        for (int done = 0; done < blockSize; done += synth.hostBlock)
            synth.render (synth.noMidi);
        benchmark::DoNotOptimize (synth.buffer.getReadPointer (0)[synth.hostBlock - 1]);
    }
    // CPU seconds per block over the block's audio seconds, in percent.
    state.counters["pct_core"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * (blockSize / sampleRate) / 100.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void defaultDocument8Notes (benchmark::State& state)
{
    Synth synth (12, {}, 8);
    run (state, synth);
}

// Arg: the host block size.
void defaultDocument8NotesHostBlock (benchmark::State& state)
{
    Synth synth (12, {}, 8, static_cast<int> (state.range (0)));
    run (state, synth);
}

// Arg: the host block size.
void defaultDocument8NotesOscillatorsOff (benchmark::State& state)
{
    Synth synth (12, oscillatorsOffSettings, 8, static_cast<int> (state.range (0)));
    run (state, synth);
}

// Arg: the host block size.
void stress32Notes (benchmark::State& state)
{
    Synth synth (32, stressSettings, 32, static_cast<int> (state.range (0)));
    run (state, synth);
}

BENCHMARK (defaultDocument8Notes)->Unit (benchmark::kMicrosecond);
BENCHMARK (defaultDocument8NotesHostBlock)->ArgName ("block")->Arg (64)->Arg (32)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (defaultDocument8NotesOscillatorsOff)->ArgName ("block")->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (stress32Notes)->ArgName ("block")->Arg (512)->Arg (64)->Arg (32)->Unit (benchmark::kMicrosecond);
} // namespace
