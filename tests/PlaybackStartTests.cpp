// The first notes after playback starts sound the same whatever the host's block size.
#include "plugin/AudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A fresh instance plays a chord from sample 0 for about 0.2 s in blocks of blockSize.
std::vector<float> renderChord (int blockSize)
{
    std::unique_ptr<vn::AudioProcessor> processor (vn::createProcessor());
    processor->prepareToPlay (48000.0, blockSize);

    // 0.2 s at 48,000 Hz. 64 divides it into 150 full blocks, but 4,096 leaves a last block of
    // 1,408, so n is cut below and the buffer resized to match.
    const int total = 9600;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        juce::MidiBuffer midi;
        // The notes go into the first block alone, at sample 0, so their position does not depend
        // on the block size.
        if (start == 0)
            for (int note : { 48, 55, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        const int n = juce::jmin (blockSize, total - start);
        buffer.setSize (2, n, false, false, true);
        processor->processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    processor->releaseResources();
    return out;
}
} // namespace

TEST (PlaybackStart, TheFirstBlocksPlayFinishedWavesAtAnyBlockSize)
{
    const auto reference = renderChord (64);
    float peak = 0.0f;
    for (int i = 0; i < 512; ++i)
        peak = juce::jmax (peak, std::abs (reference[(size_t) i]));
    // Without this, renders that were silent at every block size would compare equal and pass.
    EXPECT_GT (peak, 0.0f) << "the chord sounds within its first 512 samples";

    for (int blockSize : { 512, 4096 })
    {
        const auto other = renderChord (blockSize);
        // The loop below indexes other by the length of reference, so the lengths must match
        // first.
        ASSERT_EQ (other.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ (other[i], reference[i]) << "block " << blockSize << ", sample " << i;
    }
}
