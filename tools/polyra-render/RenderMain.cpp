// polyra-render: loads a VST 2.4 plug-in through VSTPluginMain, plays a MIDI file, the built-in
// phrase or held notes, writes the result as a WAV file and reports the processing time against
// the audio time, the time to create an instance and the memory one instance adds.
#include "EditorIdleMeasure.h"
#include "RenderSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Prints the option list to standard output. main calls it for --help, which then returns 0, and
// after the error line for an unknown option, which then returns 2. The defaults quoted in the
// text are typed by hand, so a default changed in main has to be changed here as well.
void usage()
{
    std::puts ("usage: polyra-render [options]\n"
               "  --plugin PATH       the VST 2.4 library (default build/Polyra2.so)\n"
               "  --out FILE.wav      the WAV file to write (default demo.wav)\n"
               "  --no-wav            write no WAV file\n"
               "  --midi FILE.mid     a standard MIDI file to play instead of the built-in phrase\n"
               "  --held N            N notes held together instead of the phrase (see --hold)\n"
               "  --hold SECONDS      how long --held notes are held (default 4)\n"
               "  --rate HZ           sample rate (default 48000)\n"
               "  --block SAMPLES     host block size (default 512)\n"
               "  --tail SECONDS      rendered after the last event (default 1)\n"
               "  --warmup SECONDS    rendered without notes first, not timed nor written (default 0)\n"
               "  --chunk FILE        a saved state chunk loaded before rendering\n"
               "  --set NAME=VALUE    a host parameter by name or index (a stepped one takes its step\n"
               "                      index, a continuous one 0..1), or Polyphony=1|2|4|8|12|16|24|32\n"
               "                      (written to the settings before the instance starts); repeatable\n"
               "  --settings FILE     a file of NAME = VALUE lines, applied before the --set options\n"
               "  --save-chunk FILE   saves the state chunk after the settings are applied\n"
               "  --snapshot FILE.png opens the editor on the X display, runs idle calls for a moment and\n"
               "                      writes a picture of its window\n"
               "  --page browser      the snapshot or the idle editor shows the browser page (its button\n"
               "                      clicked first)\n"
               "  --idle-editor SECONDS  opens the editor on the X display, renders in real time with --held\n"
               "                      notes (default 8) held, makes an idle call every 20 ms and reports\n"
               "                      the CPU time of the audio and the idle thread over SECONDS\n"
               "  --no-render         stop after loading, setting and saving\n"
               "  --load-at SECONDS FILE  loads this state chunk between blocks at that time and reports\n"
               "                      the longest block from then on\n"
               "  --repeat N          renders N times on the same instance (default 1)\n"
               "  --instances N       creates N - 1 more instances in this process and reports the\n"
               "                      time and resident memory each adds\n"
               "  --info              print the plug-in's identity and exit");
}

// Reads the monotonic clock, so setting the system time during a load cannot distort a measured
// span. The origin is arbitrary: a value has meaning as a difference from another reading.
double nowSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts 1,048,576 bytes to the megabyte, so 3,145,728 gives 3.0. The argument is signed because
// callers pass differences, which turn negative when resident memory shrinks between two readings.
double megabytes (std::int64_t bytes) { return static_cast<double> (bytes) / (1024.0 * 1024.0); }

void printIdentity (vn::host::VstHost& plugin)
{
    const auto& e = plugin.effect();
    // The unique ID holds four characters in one integer, highest byte first: shifts of 24, 16, 8
    // and 0 bits print 0x41424344 as ABCD.
    std::printf ("plug-in:    %s\nvendor:     %s\nunique id:  %c%c%c%c\nversion:    0x%x\ninputs:     %d\noutputs:    %d\n"
                 "parameters: %d\nprograms:   %d\nsynth:      %s\nchunks:     %s\n",
                 plugin.effectName().c_str(), plugin.vendorString().c_str(),
                 (e.uniqueID >> 24) & 0xff, (e.uniqueID >> 16) & 0xff, (e.uniqueID >> 8) & 0xff, e.uniqueID & 0xff,
                 static_cast<unsigned> (e.version), e.numInputs, e.numOutputs, e.numParams, e.numPrograms,
                 plugin.isSynth() ? "yes" : "no", plugin.usesChunks() ? "yes" : "no");
}
} // namespace

// Works in stages whose order matters: check the options, read the input files, write the
// polyphony setting, load the library, then apply the chunk and the parameters before saving,
// showing or rendering. Returns 2 for bad options or assignments, 1 when a file, the plug-in or
// the editor fails, 3 when the rendered audio holds a sample that is not finite, and 0 otherwise.
int main (int argc, char** argv)
{
    std::string pluginPath = "build/Polyra2.so", outPath = "demo.wav", midiPath, chunkPath, saveChunkPath, loadAtPath, snapshotPath;
    std::vector<std::string> assignmentTexts, settingsFiles;
    vn::render::RenderSettings settings;
    bool infoOnly = false, writeOut = true, render = true, browserSnapshot = false;
    int held = 0, repeat = 1, instances = 1;
    double holdSeconds = 4.0, loadAtSeconds = -1.0, idleEditorSeconds = 0.0;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Captures i by reference and moves it onto the value, so the loop's own ++i then steps
        // past it. With --rate at i = 1, this returns argv[2] and leaves i at 2, and the loop goes
        // on at 3. An option that ends the command line exits with 2.
        auto value = [&] () -> std::string {
            if (i + 1 >= argc)
            {
                std::fprintf (stderr, "polyra-render: %s needs a value\n", arg.c_str());
                std::exit (2);
            }
            return argv[++i];
        };
        // atoi and atof turn text without a leading number into 0. The range checks after the loop
        // refuse 0 for the rate, block size, hold time, repeat count and instance count; for
        // --held it means no held notes.
        if (arg == "--plugin") pluginPath = value();
        else if (arg == "--out") outPath = value();
        else if (arg == "--no-wav") writeOut = false;
        else if (arg == "--midi") midiPath = value();
        else if (arg == "--held") held = std::atoi (value().c_str());
        else if (arg == "--hold") holdSeconds = std::atof (value().c_str());
        else if (arg == "--rate") settings.sampleRate = std::atof (value().c_str());
        else if (arg == "--block") settings.blockSize = std::atoi (value().c_str());
        else if (arg == "--tail") settings.tailSeconds = std::atof (value().c_str());
        else if (arg == "--warmup") settings.warmupSeconds = std::atof (value().c_str());
        else if (arg == "--chunk") chunkPath = value();
        else if (arg == "--set") assignmentTexts.push_back (value());
        else if (arg == "--settings") settingsFiles.push_back (value());
        else if (arg == "--save-chunk") saveChunkPath = value();
        else if (arg == "--no-render") render = false;
        else if (arg == "--idle-editor") idleEditorSeconds = std::atof (value().c_str());
        else if (arg == "--snapshot") snapshotPath = value();
        else if (arg == "--page")
        {
            // synth is the state without the option, and naming it also undoes an earlier --page
            // browser. The flag serves both the snapshot and the idle editor measurement.
            const auto page = value();
            if (page != "browser" && page != "synth")
            {
                std::fprintf (stderr, "polyra-render: --page takes browser or synth\n");
                return 2;
            }
            browserSnapshot = page == "browser";
        }
        else if (arg == "--load-at") { loadAtSeconds = std::atof (value().c_str()); loadAtPath = value(); }
        else if (arg == "--repeat") repeat = std::atoi (value().c_str());
        else if (arg == "--instances") instances = std::atoi (value().c_str());
        else if (arg == "--info") infoOnly = true;
        else if (arg == "--help" || arg == "-h") { usage(); return 0; }
        else { std::fprintf (stderr, "polyra-render: unknown option %s\n", arg.c_str()); usage(); return 2; }
    }
    // Checked before anything is loaded, because the block size is a divisor and a buffer length
    // later on, and the sample rate a divisor.
    if (settings.sampleRate < 8000.0 || settings.sampleRate > 768000.0 || settings.blockSize < 1 || settings.blockSize > 65536)
    {
        std::fprintf (stderr, "polyra-render: sample rate or block size out of range\n");
        return 2;
    }
    if (held < 0 || held > 128 || holdSeconds <= 0.0 || holdSeconds > 3600.0 || repeat < 1 || repeat > 1000
        || instances < 1 || instances > 64 || settings.tailSeconds < 0.0 || settings.tailSeconds > 3600.0
        || settings.warmupSeconds < 0.0 || settings.warmupSeconds > 60.0 || idleEditorSeconds < 0.0 || idleEditorSeconds > 3600.0)
    {
        std::fprintf (stderr, "polyra-render: --held, --hold, --tail, --warmup, --repeat, --instances or --idle-editor out of range\n");
        return 2;
    }

    std::string error;
    std::vector<vn::render::Assignment> assignments;
    // Settings files go into the list before the --set options, wherever they stand on the command
    // line. The list is applied from front to back, so for a parameter named in both, the plug-in
    // receives the --set value last.
    for (const auto& file : settingsFiles)
        if (! vn::render::readAssignmentFile (file, assignments, error))
        {
            std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
            return 2;
        }
    for (const auto& text : assignmentTexts)
    {
        vn::render::Assignment a;
        if (! vn::render::parseAssignment (text, a, error))
        {
            std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
            return 2;
        }
        assignments.push_back (a);
    }

    std::vector<std::uint8_t> chunk, loadAtChunk;
    // An empty vector stands for an unreadable file and for a file of no bytes, so both are
    // refused. Reading here, before the library is loaded, lets a mistyped path fail early.
    if (! chunkPath.empty() && (chunk = vn::render::readBinaryFile (chunkPath)).empty())
    {
        std::fprintf (stderr, "polyra-render: cannot read the chunk %s\n", chunkPath.c_str());
        return 1;
    }
    if (! loadAtPath.empty() && (loadAtChunk = vn::render::readBinaryFile (loadAtPath)).empty())
    {
        std::fprintf (stderr, "polyra-render: cannot read the chunk %s\n", loadAtPath.c_str());
        return 1;
    }

    // The instance reads the polyphony setting as it starts.
    vn::render::applyPolyphonySetting (assignments);

    // Taken before the library is loaded, so the figure for instance 1 also includes what mapping
    // the library itself adds. Later instances are measured with the library already in the
    // process.
    const auto residentBefore = vn::render::residentBytes();
    const double loadStart = nowSeconds();
    auto plugin = vn::host::VstHost::load (pluginPath, error);
    const double loadSeconds = nowSeconds() - loadStart;
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
        return 1;
    }

    printIdentity (*plugin);
    // --info ends the run here, before a chunk, a parameter or an output file is touched.
    if (infoOnly)
        return 0;
    std::printf ("instance 1: loaded and created in %.1f ms, resident memory %+.1f MB\n", 1000.0 * loadSeconds,
                 megabytes (vn::render::residentBytes() - residentBefore));

    // The chunk goes in before the assignments, so that explicit values land on top of the loaded
    // state. In the other order the chunk could overwrite them.
    if (! chunk.empty())
        plugin->setChunk (chunk, false);
    vn::render::applyParameters (*plugin, assignments);
    // Saves the state with the chunk and the parameters already applied. This comes before the
    // --no-render exit, so the two options together convert settings into a chunk without
    // rendering.
    if (! saveChunkPath.empty())
    {
        if (! vn::render::writeBinaryFile (saveChunkPath, plugin->getChunk (false)))
        {
            std::fprintf (stderr, "polyra-render: cannot write %s\n", saveChunkPath.c_str());
            return 1;
        }
        std::printf ("saved the state chunk to %s\n", saveChunkPath.c_str());
    }
    if (! snapshotPath.empty())
    {
        if (! vn::render::writeEditorSnapshot (*plugin, snapshotPath, 500, error, browserSnapshot))
        {
            std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
            return 1;
        }
        std::printf ("wrote the editor snapshot %s\n", snapshotPath.c_str());
    }

    if (idleEditorSeconds > 0.0)
    {
        vn::host::EditorIdleMeasure::Settings idle;
        idle.sampleRate = settings.sampleRate;
        idle.blockSize = settings.blockSize;
        // With --held absent or 0 the measurement holds 8 notes, while the phrase chosen further
        // down then comes from the MIDI file or the built-in demo.
        idle.heldNotes = held > 0 ? held : 8;
        idle.measureSeconds = idleEditorSeconds;
        if (browserSnapshot)
            idle.clicks.push_back (vn::render::browserButton);
        vn::host::EditorIdleMeasure::Result measured;
        if (! vn::host::EditorIdleMeasure::run (*plugin, idle, measured, error))
        {
            std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
            return 1;
        }
        std::printf ("idle editor: %d notes held, %.3f s, %d idle calls, %d blocks of %d (%d late)\n", idle.heldNotes,
                     measured.wallSeconds, measured.idleCalls, measured.blocks, idle.blockSize, measured.lateBlocks);
        std::printf ("idle editor CPU: audio thread %.3f %%, idle thread %.3f %% (%.3f %% in the idle calls), "
                     "other threads %.3f %% of one core\n",
                     measured.audioShare(), measured.idleShare(), measured.idleCallShare(), measured.otherShare());
        std::printf ("idle thread over %zu windows: median %.3f %% of one core\n", measured.windowIdleShares.size(),
                     measured.medianWindowIdleShare());
    }

    std::vector<vn::render::TimedMidi> phrase;
    // Held notes take precedence over a MIDI file, and a MIDI file over the built-in phrase, so
    // --held together with --midi leaves the file unread.
    if (held > 0)
        phrase = vn::render::heldNotes (held, holdSeconds);
    else if (! midiPath.empty())
    {
        phrase = vn::render::readMidiFile (midiPath, error);
        if (phrase.empty())
        {
            std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
            return 1;
        }
    }
    else
        phrase = vn::render::demoPhrase();

    // Further instances of the same library in this process, as a host with several tracks has.
    std::vector<std::unique_ptr<vn::host::VstHost>> others;
    // Counting starts at 2 because the main instance is number 1; --instances 1 skips the loop.
    // The instances stay in others until main returns, so their memory is not given back between
    // two measurements.
    for (int n = 2; n <= instances; ++n)
    {
        // A fresh baseline for this instance, so the printed figures are what it adds and not a
        // running total.
        const auto before = vn::render::residentBytes();
        const double start = nowSeconds();
        auto another = vn::host::VstHost::load (pluginPath, error);
        const double created = nowSeconds() - start;
        if (another == nullptr)
        {
            std::fprintf (stderr, "polyra-render: %s\n", error.c_str());
            return 1;
        }
        const auto afterCreate = vn::render::residentBytes();

        // Rendering touches every page the instance uses; one second of the same notes.
        if (! chunk.empty())
            another->setChunk (chunk, false);
        // This skips Polyphony, which was written to the settings before the first load and is
        // there for this instance to read as it starts.
        vn::render::applyParameters (*another, assignments);
        // A copy with the same rate, block size, warm-up and tail but no callback, so that a hook
        // set on settings can't run during this memory measurement.
        auto brief = settings;
        brief.beforeBlock = nullptr;
        // Plays at least 8 notes even when --held is smaller or absent. The audio is thrown away;
        // the call is made for the memory it brings in.
        vn::render::renderPhrase (*another, vn::render::heldNotes (std::max (held, 8), 1.0), brief);
        const auto afterRender = vn::render::residentBytes();

        std::printf ("instance %d: created in %.1f ms, resident memory %+.1f MB (%+.1f MB after 1 s of 8 or more notes)\n", n,
                     1000.0 * created, megabytes (afterCreate - before), megabytes (afterRender - before));
        others.push_back (std::move (another));
    }

    if (! render)
        return 0;

    // Stays -1 without --load-at, which also switches off the extra report at the end.
    long long loadAtSample = -1;
    if (! loadAtChunk.empty())
    {
        loadAtSample = static_cast<long long> (std::llround (loadAtSeconds * settings.sampleRate));
        // Runs before a block and loads the chunk when the wanted sample lies inside that block.
        // For 1 s at 48,000 Hz and blocks of 512, sample 48,000 falls in block 93, which covers
        // 47,616 to 48,127. The captures are references, so the chunk, the sample and settings
        // must outlive the renders. With --repeat, each run loads the chunk again.
        settings.beforeBlock = [&] (vn::host::VstHost& p, long long pos) {
            if (pos <= loadAtSample && loadAtSample < pos + settings.blockSize)
                p.setChunk (loadAtChunk, false);
        };
    }

    vn::render::RenderResult result;
    std::vector<double> ratios;
    for (int run = 0; run < repeat; ++run)
    {
        // Each run replaces the previous result, so the WAV file, the peak and the block times
        // describe the last run. The ratios are kept for the whole series.
        result = vn::render::renderPhrase (*plugin, phrase, settings);
        ratios.push_back (100.0 * result.cpuSeconds / result.audioSeconds);
        if (repeat > 1)
            std::printf ("run %d: %.4f s CPU for %.3f s of audio (%.3f %% of one core)\n", run + 1, result.cpuSeconds,
                         result.audioSeconds, ratios.back());
    }

    if (writeOut && ! vn::render::writeWav (outPath, result, settings.sampleRate))
    {
        std::fprintf (stderr, "polyra-render: cannot write %s\n", outPath.c_str());
        return 1;
    }

    float peak = 0.0f;
    bool finite = true;
    for (std::size_t i = 0; i < result.left.size(); ++i)
    {
        // Once false, the flag stays false for the rest of the scan. It adds NOT FINITE to the
        // summary line and sets the exit code.
        finite = finite && std::isfinite (result.left[i]) && std::isfinite (result.right[i]);
        peak = std::max (peak, std::max (std::abs (result.left[i]), std::abs (result.right[i])));
    }

    std::printf ("%s %s: %.3f s at %.0f Hz, block %d, peak %.4f%s\n", writeOut ? "wrote" : "rendered",
                 writeOut ? outPath.c_str() : "(no file)", result.audioSeconds, settings.sampleRate, settings.blockSize,
                 static_cast<double> (peak), finite ? "" : ", NOT FINITE");
    std::printf ("processing: %.4f s CPU for %.3f s of audio (%.3f %% of one core)\n", result.cpuSeconds,
                 result.audioSeconds, 100.0 * result.cpuSeconds / result.audioSeconds);
    if (repeat > 1)
    {
        auto sorted = ratios;
        std::sort (sorted.begin(), sorted.end());
        // Takes the lower of the two middle values for an even count: 4 runs give index 1, the
        // second best, and 5 runs give index 2.
        std::printf ("over %d runs: best %.3f %%, median %.3f %% of one core\n", repeat, sorted.front(), sorted[(sorted.size() - 1) / 2]);
    }

    const auto& cpu = result.blockCpuSeconds;
    const auto& wall = result.blockWallSeconds;
    // The budget is the playing time of a full block, for example 512 / 48,000 s = 10.667 ms. The
    // CPU and wall maxima are searched separately and may come from different blocks.
    if (! cpu.empty())
        std::printf ("longest block: %.3f ms CPU, %.3f ms wall (budget %.3f ms)\n", 1000.0 * *std::max_element (cpu.begin(), cpu.end()),
                     1000.0 * *std::max_element (wall.begin(), wall.end()), 1000.0 * settings.blockSize / settings.sampleRate);
    if (loadAtSample >= 0)
    {
        // The same block in which the callback loaded the chunk, since integer division rounds
        // down: 48,000 / 512 gives 93. The block times hold one entry per rendered block without
        // the warm-up, so the index fits them directly.
        const auto first = static_cast<std::size_t> (loadAtSample / settings.blockSize);
        double maxCpu = 0.0, maxWall = 0.0;
        std::size_t at = first;
        for (std::size_t b = first; b < cpu.size(); ++b)
        {
            // Compared before maxWall is raised below, or the test could not succeed. On equal
            // times the earliest block stays. The position follows the wall time, not the CPU
            // time.
            if (wall[b] > maxWall)
                at = b;
            maxCpu = std::max (maxCpu, cpu[b]);
            maxWall = std::max (maxWall, wall[b]);
        }
        std::printf ("after the load at %.3f s: longest block %.3f ms CPU, %.3f ms wall (block %zu after the load)\n",
                     loadAtSeconds, 1000.0 * maxCpu, 1000.0 * maxWall, at - first);
    }
    // The WAV file and the reports are already written at this point, so a script can tell bad
    // audio from a failed run by the code 3.
    return finite ? 0 : 3;
}
