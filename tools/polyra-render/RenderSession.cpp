/*
 * Feeds timed MIDI to a hosted plug-in block by block, measures the time spent in it and collects
 * the stereo output. Phrases come from a MIDI file or a generated chord, and the result goes out
 * as a WAV file. Assignments are parsed from text first and applied in two steps: the polyphony
 * goes to the settings before an instance is loaded, the parameters go to a running instance. The
 * remaining functions read and write state chunks, read the process's resident memory and save a
 * picture of the editor.
 */
#include "RenderSession.h"

#include "core/HostParameterList.h"
#include "core/Settings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace vn::render
{
namespace
{
// CPU time of the calling thread alone. Work that a plug-in hands to other threads does not show
// up in the figures built on it.
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double> (ts.tv_sec) + static_cast<double> (ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Strips the carriage return too, so that settings files with Windows line ends parse; getline
// removes just the line feed.
std::string trim (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of (" \t\r");
    return s.substr (first, last - first + 1);
}

// Accepts text that is a number from end to end: 0.5 passes, 0.5x stops short of the terminator
// and fails, and inf and nan are turned away by isfinite.
bool parseNumber (const std::string& text, double& value)
{
    // strtod consumes nothing from an empty string and leaves end on the terminator, so without
    // this test a missing value would count as 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod (text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite (value);
}
} // namespace

// Needs the phrase sorted by time: its last entry sets the length, and the event loop stops at the
// first event that lies beyond the block. Starts and stops the plug-in itself, so it can be called
// repeatedly on one instance.
RenderResult renderPhrase (host::VstHost& plugin, const std::vector<TimedMidi>& phrase, const RenderSettings& settings)
{
    RenderResult result;
    const double lastEvent = phrase.empty() ? 0.0 : phrase.back().seconds;
    const auto total = static_cast<long long> (std::ceil ((lastEvent + settings.tailSeconds) * settings.sampleRate));
    result.left.assign (static_cast<std::size_t> (total), 0.0f);
    result.right.assign (static_cast<std::size_t> (total), 0.0f);

    // Rounds up, so a partial block at the end counts: 240,000 samples in blocks of 512 make 469
    // blocks, the last with 384 samples. Reserving the room keeps the time lists from reallocating
    // between blocks.
    const auto blocks = static_cast<std::size_t> ((total + settings.blockSize - 1) / settings.blockSize);
    result.blockCpuSeconds.reserve (blocks);
    result.blockWallSeconds.reserve (blocks);

    plugin.start (settings.sampleRate, settings.blockSize);

    // The first blocks after a start build the wave tables; a warm-up keeps them out of the timing.
    if (settings.warmupSeconds > 0.0)
    {
        const auto warmup = static_cast<long long> (std::ceil (settings.warmupSeconds * settings.sampleRate));
        std::vector<float> scratchLeft (static_cast<std::size_t> (settings.blockSize)), scratchRight (scratchLeft.size());
        for (long long pos = 0; pos < warmup; pos += settings.blockSize)
            plugin.process ({}, scratchLeft.data(), scratchRight.data(), static_cast<int> (std::min<long long> (settings.blockSize, warmup - pos)));
    }

    std::size_t next = 0;
    std::vector<host::MidiMessageAt> events;
    events.reserve (host::VstHost::reservedEvents);
    for (long long pos = 0; pos < total; pos += settings.blockSize)
    {
        // Called before the clocks are read, so the time the callback takes is not part of the
        // block's figures. The warm-up does not call it.
        if (settings.beforeBlock)
            settings.beforeBlock (plugin, pos);
        const int n = static_cast<int> (std::min<long long> (settings.blockSize, total - pos));
        events.clear();
        while (next < phrase.size())
        {
            // Places the event on the sample grid. At 48,000 Hz with blocks of 512, an event at
            // 0.02 s is sample 960, so it waits for the second block and gets offset 960 - 512 =
            // 448.
            const auto at = static_cast<long long> (std::llround (phrase[next].seconds * settings.sampleRate));
            if (at >= pos + n)
                break;
            host::MidiMessageAt m;
            // An event timed before this block is sent at its first sample, since an offset must
            // not be negative.
            m.sampleOffset = static_cast<int> (std::max (0LL, at - pos));
            std::copy (phrase[next].bytes, phrase[next].bytes + 3, m.bytes);
            events.push_back (m);
            ++next;
        }

        // The CPU readings sit inside the wall readings, next to the call, so that as little as
        // possible besides process counts as CPU time.
        const double wallBefore = wallSeconds();
        const double before = threadCpuSeconds();
        plugin.process (events, result.left.data() + pos, result.right.data() + pos, n);
        const double cpu = threadCpuSeconds() - before;
        result.blockWallSeconds.push_back (wallSeconds() - wallBefore);
        result.blockCpuSeconds.push_back (cpu);
        result.cpuSeconds += cpu;
    }

    plugin.stop();
    result.audioSeconds = static_cast<double> (total) / settings.sampleRate;
    return result;
}

// Builds a stack of whole tones from note 36 at velocity 100: a count of 3 gives 36, 38 and 40.
// Separate loops put the note-ons before the note-offs, which keeps the list in the time order
// that renderPhrase needs.
std::vector<TimedMidi> heldNotes (int count, double holdSeconds)
{
    std::vector<TimedMidi> out;
    for (int i = 0; i < count; ++i)
        out.push_back ({ 0.0, { 0x90, static_cast<unsigned char> (36 + 2 * i), 100 } });
    for (int i = 0; i < count; ++i)
        out.push_back ({ holdSeconds, { 0x80, static_cast<unsigned char> (36 + 2 * i), 0 } });
    return out;
}

std::vector<TimedMidi> readMidiFile (const std::string& path, std::string& error)
{
    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in))
    {
        error = "cannot read MIDI file " + path;
        return {};
    }
    // Applies the file's tempo changes. It has to come before the time stamps are copied, which
    // until then are ticks.
    midi.convertTimestampTicksToSeconds();

    std::vector<TimedMidi> out;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& m = holder->message;
            // Lets through channel messages of at most three bytes, which fit TimedMidi. Meta
            // events, system exclusive data and polyphonic aftertouch are left out.
            if (m.isNoteOnOrOff() || m.isController() || m.isPitchWheel() || m.isChannelPressure() || m.isProgramChange())
            {
                TimedMidi e;
                e.seconds = m.getTimeStamp();
                const auto* raw = m.getRawData();
                // Shorter messages, such as a two-byte program change, keep 0 in the unused byte.
                for (int i = 0; i < std::min (3, m.getRawDataSize()); ++i)
                    e.bytes[i] = raw[i];
                out.push_back (e);
            }
        }
    // Merges the tracks into one time line. The stable sort leaves events with equal times in
    // track and file order, so a controller placed ahead of a note stays ahead of it.
    std::stable_sort (out.begin(), out.end(), [] (const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    return out;
}

bool writeWav (const std::string& path, const RenderResult& result, double sampleRate)
{
    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    // Rewritten in place rather than deleted first, so that a path naming a device stays untouched.
    auto* fileStream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::OutputStream> stream (fileStream);
    if (! fileStream->openedOk())
        return false;
    // JUCE opens an existing file for appending. Without going back to the start and cutting it
    // off, the new audio would follow the old bytes.
    if (file.existsAsFile() && ! file.isSymbolicLink() && fileStream->setPosition (0))
        fileStream->truncate();

    juce::WavAudioFormat wav;
    // Takes over the stream on success. If no writer is made, the unique_ptr still owns the stream
    // and deletes it. JUCE stores 32-bit WAV samples as floating point.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    const float* channels[2] = { result.left.data(), result.right.data() };
    return writer->writeFromFloatArrays (channels, 2, static_cast<int> (result.left.size()));
}
// Splits at the first equals sign and fills out with either a voice count or a parameter index
// with its normalised value. On failure it returns false with the reason in error.
bool parseAssignment (const std::string& text, Assignment& out, std::string& error)
{
    const auto eq = text.find ('=');
    if (eq == std::string::npos)
    {
        error = "expected 'name = value' in '" + text + "'";
        return false;
    }
    const auto name = trim (text.substr (0, eq));
    const auto valueText = trim (text.substr (eq + 1));
    double value = 0.0;
    if (! parseNumber (valueText, value))
    {
        error = "not a number: '" + valueText + "' in '" + text + "'";
        return false;
    }

    out = {};
    out.text = trim (text);
    if (name == "Polyphony")
    {
        for (int voices : { 1, 2, 4, 8, 12, 16, 24, 32 })
            if (value == voices)
            {
                out.polyphony = voices;
                return true;
            }
        error = "Polyphony must be 1, 2, 4, 8, 12, 16, 24 or 32";
        return false;
    }

    int index = -1;
    // A name made of digits is an index. Names of six or more digits become -1, which keeps atoi
    // from overflowing, and the lookup below then decides whether the index exists.
    if (! name.empty() && name.find_first_not_of ("0123456789") == std::string::npos)
        index = name.size() < 6 ? std::atoi (name.c_str()) : -1;
    else
        index = HostParameterList::indexOf (name);
    const auto* entry = HostParameterList::find (index);
    if (entry == nullptr)
    {
        error = "unknown parameter '" + name + "'";
        return false;
    }

    out.parameter = index;
    if (entry->steps > 0)
    {
        if (value != std::floor (value) || value < 0 || value >= entry->steps)
        {
            error = "'" + entry->name + "' takes a step from 0 to " + std::to_string (entry->steps - 1);
            return false;
        }
        const auto step = static_cast<int> (value);
        // Divides by the number of steps but sends the last one to exactly 1. With 4 steps, 0, 1,
        // 2 and 3 become 0, 0.25, 0.5 and 1.
        out.normalised = step == entry->steps - 1 ? 1.0f : static_cast<float> (step) / static_cast<float> (entry->steps);
    }
    else
    {
        if (value < 0.0 || value > 1.0)
        {
            error = "'" + entry->name + "' takes a value from 0 to 1";
            return false;
        }
        out.normalised = static_cast<float> (value);
    }
    return true;
}

// Appends to out and stops at the first bad line, with the assignments before it already added.
// Blank lines and text after # are skipped.
bool readAssignmentFile (const std::string& path, std::vector<Assignment>& out, std::string& error)
{
    std::ifstream in (path);
    if (! in)
    {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline (in, line))
    {
        // Counts skipped lines as well, so the number in the error message matches the one a text
        // editor shows.
        ++number;
        const auto hash = line.find ('#');
        line = trim (hash == std::string::npos ? line : line.substr (0, hash));
        if (line.empty())
            continue;
        Assignment a;
        if (! parseAssignment (line, a, error))
        {
            error = path + ":" + std::to_string (number) + ": " + error;
            return false;
        }
        out.push_back (a);
    }
    return true;
}

// Parameter assignments are passed over here, as polyphony assignments are in applyParameters, so
// both functions can take the same list.
void applyPolyphonySetting (const std::vector<Assignment>& assignments)
{
    for (const auto& a : assignments)
        if (a.parameter < 0 && a.polyphony > 0)
            setSetting ("Polyphony", juce::String (a.polyphony));
}

void applyParameters (host::VstHost& plugin, const std::vector<Assignment>& assignments)
{
    for (const auto& a : assignments)
        if (a.parameter >= 0)
            plugin.setParameter (a.parameter, a.normalised);
}

std::vector<std::uint8_t> readBinaryFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return {};
    // Stream buffer iterators copy the bytes unchanged, whereas formatted reading would skip bytes
    // that look like white space.
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

bool writeBinaryFile (const std::string& path, const std::vector<std::uint8_t>& data)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (data.data()), static_cast<std::streamsize> (data.size()));
    return static_cast<bool> (out);
}

std::int64_t residentBytes()
{
    std::ifstream in ("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    if (! (in >> size >> resident))
        return 0;
    // The second field of statm counts pages: 500 resident pages of 4,096 bytes are 2,048,000
    // bytes. An unreadable file gives 0.
    return resident * static_cast<std::int64_t> (sysconf (_SC_PAGESIZE));
}
//==============================================================================
bool writeEditorSnapshot (host::VstHost& plugin, const std::string& path, int idleMilliseconds, std::string& error,
                          bool browserPage)
{
    if (! plugin.openEditor (error))
        return false;
    // As a Linux host does: an idle call about every 20 ms.
    auto idle = [&plugin] (int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        do
        {
            plugin.idleEditor();
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        } while (std::chrono::steady_clock::now() < end);
    };
    idle (idleMilliseconds);
    if (browserPage)
    {
        // The synth page's browser button, at the top left of the window; then until the page
        // has changed (a loaded machine may take its time), and a moment more.
        int w = 0, h = 0;
        // The picture before the click is the reference: the wait ends when a later capture
        // differs from it, or after about 10 seconds.
        const auto before = plugin.captureEditor (w, h);
        plugin.clickEditor (browserButton.first, browserButton.second);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (plugin.captureEditor (w, h) == before && std::chrono::steady_clock::now() < limit)
            idle (40);
        // The first difference may be a half-drawn page, so the editor gets the full idle time
        // again before the final capture.
        idle (idleMilliseconds);
    }

    int width = 0, height = 0;
    const auto pixels = plugin.captureEditor (width, height);
    // Closed before the result is examined, so the failures below leave no open editor behind. The
    // pixels are already copied at this point.
    plugin.closeEditor();
    if (pixels.empty())
    {
        error = "the editor window could not be read";
        return false;
    }
    juce::Image image (juce::Image::RGB, width, height, false);
    // The pixels lie row by row: in a window 800 wide, x = 3 and y = 2 is entry 2 * 800 + 3 =
    // 1,603.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) y * (size_t) width + (size_t) x]));

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path)));
    // Removes an older picture first, because the stream would otherwise append the new one to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
} // namespace vn::render
