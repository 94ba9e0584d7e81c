#include "RenderSession.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <ctime>

namespace vn::render
{
namespace
{
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double> (ts.tv_sec) + static_cast<double> (ts.tv_nsec) * 1e-9;
}
} // namespace

RenderResult renderPhrase (host::VstHost& plugin, const std::vector<TimedMidi>& phrase, const RenderSettings& settings)
{
    RenderResult result;
    const double lastEvent = phrase.empty() ? 0.0 : phrase.back().seconds;
    const auto total = static_cast<long long> (std::ceil ((lastEvent + settings.tailSeconds) * settings.sampleRate));
    result.left.assign (static_cast<std::size_t> (total), 0.0f);
    result.right.assign (static_cast<std::size_t> (total), 0.0f);

    plugin.start (settings.sampleRate, settings.blockSize);

    std::size_t next = 0;
    std::vector<host::MidiMessageAt> events;
    for (long long pos = 0; pos < total; pos += settings.blockSize)
    {
        const int n = static_cast<int> (std::min<long long> (settings.blockSize, total - pos));
        events.clear();
        while (next < phrase.size())
        {
            const auto at = static_cast<long long> (std::llround (phrase[next].seconds * settings.sampleRate));
            if (at >= pos + n)
                break;
            host::MidiMessageAt m;
            m.sampleOffset = static_cast<int> (std::max (0LL, at - pos));
            std::copy (phrase[next].bytes, phrase[next].bytes + 3, m.bytes);
            events.push_back (m);
            ++next;
        }

        const double before = threadCpuSeconds();
        plugin.process (events, result.left.data() + pos, result.right.data() + pos, n);
        result.cpuSeconds += threadCpuSeconds() - before;
    }

    plugin.stop();
    result.audioSeconds = static_cast<double> (total) / settings.sampleRate;
    return result;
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
    midi.convertTimestampTicksToSeconds();

    std::vector<TimedMidi> out;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& m = holder->message;
            if (m.isNoteOnOrOff() || m.isController() || m.isPitchWheel() || m.isChannelPressure() || m.isProgramChange())
            {
                TimedMidi e;
                e.seconds = m.getTimeStamp();
                const auto* raw = m.getRawData();
                for (int i = 0; i < std::min (3, m.getRawDataSize()); ++i)
                    e.bytes[i] = raw[i];
                out.push_back (e);
            }
        }
    std::stable_sort (out.begin(), out.end(), [] (const TimedMidi& a, const TimedMidi& b) { return a.seconds < b.seconds; });
    return out;
}

bool writeWav (const std::string& path, const RenderResult& result, double sampleRate)
{
    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    if (! static_cast<juce::FileOutputStream*> (stream.get())->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    const float* channels[2] = { result.left.data(), result.right.data() };
    return writer->writeFromFloatArrays (channels, 2, static_cast<int> (result.left.size()));
}
} // namespace vn::render
