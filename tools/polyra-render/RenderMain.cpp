// polyra-render: loads a VST 2.4 plug-in through VSTPluginMain, plays a MIDI file or the built-in
// phrase, writes the result as a WAV file and reports the processing time against the audio time.
#include "RenderSession.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
void usage()
{
    std::puts ("usage: polyra-render [--plugin PATH] [--out FILE.wav] [--midi FILE.mid] [--rate HZ]\n"
               "                     [--block SAMPLES] [--tail SECONDS] [--info]\n"
               "  --plugin  the VST 2.4 library (default build/Polyra2.so)\n"
               "  --out     the WAV file to write (default demo.wav)\n"
               "  --midi    a standard MIDI file to play instead of the built-in phrase\n"
               "  --info    print the plug-in's identity and exit");
}
} // namespace

int main (int argc, char** argv)
{
    std::string pluginPath = "build/Polyra2.so", outPath = "demo.wav", midiPath;
    vn::render::RenderSettings settings;
    bool infoOnly = false;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&] () -> std::string {
            if (i + 1 >= argc)
            {
                std::fprintf (stderr, "polyra-render: %s needs a value\n", arg.c_str());
                std::exit (2);
            }
            return argv[++i];
        };
        if (arg == "--plugin") pluginPath = value();
        else if (arg == "--out") outPath = value();
        else if (arg == "--midi") midiPath = value();
        else if (arg == "--rate") settings.sampleRate = std::atof (value().c_str());
        else if (arg == "--block") settings.blockSize = std::atoi (value().c_str());
        else if (arg == "--tail") settings.tailSeconds = std::atof (value().c_str());
        else if (arg == "--info") infoOnly = true;
        else if (arg == "--help" || arg == "-h") { usage(); return 0; }
        else { std::fprintf (stderr, "polyra-render: unknown option %s\n", arg.c_str()); usage(); return 2; }
    }
    if (settings.sampleRate < 8000.0 || settings.sampleRate > 768000.0 || settings.blockSize < 1 || settings.blockSize > 65536)
    {
        std::fprintf (stderr, "polyra-render: sample rate or block size out of range\n");
        return 2;
    }

    std::string error;
    auto plugin = vn::host::VstHost::load (pluginPath, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
        return 1;
    }

    const auto& e = plugin->effect();
    std::printf ("plug-in:    %s\nvendor:     %s\nunique id:  %c%c%c%c\nversion:    0x%x\ninputs:     %d\noutputs:    %d\n"
                 "parameters: %d\nprograms:   %d\nsynth:      %s\nchunks:     %s\n",
                 plugin->effectName().c_str(), plugin->vendorString().c_str(),
                 (e.uniqueID >> 24) & 0xff, (e.uniqueID >> 16) & 0xff, (e.uniqueID >> 8) & 0xff, e.uniqueID & 0xff,
                 static_cast<unsigned> (e.version), e.numInputs, e.numOutputs, e.numParams, e.numPrograms,
                 plugin->isSynth() ? "yes" : "no", plugin->usesChunks() ? "yes" : "no");
    if (infoOnly)
        return 0;

    auto phrase = midiPath.empty() ? vn::render::demoPhrase() : vn::render::readMidiFile (midiPath, error);
    if (! midiPath.empty() && phrase.empty())
    {
        std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
        return 1;
    }

    const auto result = vn::render::renderPhrase (*plugin, phrase, settings);
    if (! vn::render::writeWav (outPath, result, settings.sampleRate))
    {
        std::fprintf (stderr, "polyra-render: cannot write %s\n", outPath.c_str());
        return 1;
    }

    float peak = 0.0f;
    for (std::size_t i = 0; i < result.left.size(); ++i)
        peak = std::max (peak, std::max (std::abs (result.left[i]), std::abs (result.right[i])));

    std::printf ("wrote %s: %.3f s at %.0f Hz, block %d, peak %.4f\n", outPath.c_str(), result.audioSeconds,
                 settings.sampleRate, settings.blockSize, static_cast<double> (peak));
    std::printf ("processing: %.4f s CPU for %.3f s of audio (%.3f %% of one core)\n", result.cpuSeconds,
                 result.audioSeconds, 100.0 * result.cpuSeconds / result.audioSeconds);
    return 0;
}
