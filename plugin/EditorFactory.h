#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vn
{
class AudioProcessorPolyraAndPolyraLite;
class PresetManager;

// The processor's editor window, built from what the processor keeps (wave processor, wave
// ports); not yet attached to the processor.
juce::AudioProcessorEditor* createAudioEditor (AudioProcessorPolyraAndPolyraLite& processor);

// Hands the preset manager to an editor made by createAudioEditor (any other editor is left alone).
void handPresetManager (juce::AudioProcessorEditor* editor, PresetManager* manager);
} // namespace vn
