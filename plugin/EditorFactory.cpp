/*
 * Builds the editor window and gives it the preset manager in a second call, so callers handle
 * only JUCE's base editor type.
 */
#include "plugin/EditorFactory.h"

#include "editor/AudioEditor.h"
#include "plugin/AudioProcessorPolyraAndPolyraLite.h"

namespace vn
{
juce::AudioProcessorEditor* createAudioEditor (AudioProcessorPolyraAndPolyraLite& processor)
{
    auto* waves = dynamic_cast<WaveProcessor*> (processor.getWaveProcessor());
    // The caller owns the returned window.
    return new AudioEditor (processor, waves, processor.wavePorts);
}

void handPresetManager (juce::AudioProcessorEditor* editor, PresetManager* manager)
{
    // A null editor fails the cast too and is ignored.
    if (auto* window = dynamic_cast<AudioEditor*> (editor))
        window->setPresetManager (manager);
}
} // namespace vn
