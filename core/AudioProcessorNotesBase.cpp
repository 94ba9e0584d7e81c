/*
 * Connects the voice allocator to the synth processor's render hooks. A block's MIDI is queued
 * first; each renderSubBlock call then hands its range to the allocator, which reports back
 * through Segments. Those callbacks carry positions but no buffers, so the buffer and MIDI
 * pointers are parked in Segments while they run.
 */
#include "core/AudioProcessorNotesBase.h"

#include "core/ToneBase.h"

namespace vn
{
AudioProcessorNotesBase::AudioProcessorNotesBase() = default;

// The pools only forget the voices; their owner deletes them.
AudioProcessorNotesBase::~AudioProcessorNotesBase() = default;

void AudioProcessorNotesBase::processMidi (juce::MidiBuffer& midi)
{
    AudioProcessorBase::processMidi (midi);
    allocator.queueMidi (midi);
}

void AudioProcessorNotesBase::renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample,
                                              int numSamples)
{
    segments.buffer = &buffer;
    segments.midi = &midi;
    allocator.renderSubBlock (startSample, numSamples);
    // The pointers refer to the caller's objects, so they are dropped once the sub-block is done.
    segments.buffer = nullptr;
    segments.midi = nullptr;
}

void AudioProcessorNotesBase::renderSegment (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample,
                                             int numSamples)
{
    updateModulation (numSamples);
    segmentHasOutput = false;
    // Set again here because this method is public and can run without renderSubBlock, while
    // Segments::renderVoice dereferences the buffer pointer.
    segments.buffer = &buffer;
    segments.midi = &midi;
    allocator.renderVoices (startSample, numSamples);
    renderMaster (buffer, midi, startSample, numSamples);
}

void AudioProcessorNotesBase::updateModulation (int) {}

void AudioProcessorNotesBase::renderMaster (juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int) {}

void AudioProcessorNotesBase::Segments::renderSegment (int startSample, int numSamples)
{
    processor.renderSegment (*buffer, *midi, startSample, numSamples);
}

void AudioProcessorNotesBase::Segments::renderVoice (ToneBase& voice, int startSample, int numSamples)
{
    processor.renderVoice (voice, *buffer, startSample, numSamples);
}

void AudioProcessorNotesBase::Segments::advancePosition (int numSamples)
{
    processor.math->advancePosition (numSamples);
}

void AudioProcessorNotesBase::Segments::postStatusText (const juce::String& text)
{
    processor.postStatusText (text);
}
} // namespace vn
