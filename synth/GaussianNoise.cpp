#include "synth/GaussianNoise.h"

#include "core/Resources.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace vn
{
GaussianNoise::GaussianNoise (AudioNode* parentNode, PortBase<1, 16384>* noiseTable)
    : AudioNode (parentNode), noiseTablePort (noiseTable)
{
    noiseTablePort->perSample = true;
    float* table = noiseTablePort->data;
    for (int i = 0; i < tableSize; ++i)
        table[i] = 0.0f;

    const resources::Blob blob = resources::find (resourceName);
    if (blob.isEmpty())
        return;

    // The stream reads the built-in bytes in place; the reader takes it over.
    auto* stream = new juce::MemoryInputStream (blob.data, blob.size, false);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream, true));
    if (reader == nullptr)
        return;

    // 16-bit samples arrive in the upper 16 bits of each int.
    std::vector<int> samples (tableSize, 0);
    int* channels[1] = { samples.data() };
    if (! reader->read (channels, 1, 0, tableSize, false))
        return;
    for (int i = 0; i < tableSize; ++i)
        table[i] = static_cast<float> (static_cast<double> (samples[(size_t) i]) * (1.36 / 4294967296.0));
}
} // namespace vn
