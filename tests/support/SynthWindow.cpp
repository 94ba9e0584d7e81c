/*
 * Creates a synth processor on a wiped preset store, and reads the preset names off the visible
 * browser rows.
 */
#include "support/SynthWindow.h"

#include "editor/PresetLine.h"
#include "PresetTestSupport.h"

namespace vn::test
{
std::unique_ptr<AudioProcessor> makeSynthOnFreshLibrary()
{
    // Wiped before the processor exists, so it starts without presets left by an earlier test.
    wipeStore();
    std::unique_ptr<AudioProcessor> processor (createProcessor());
    processor->prepareToPlay (48000.0, 512);
    return processor;
}

std::vector<juce::String> shownPresetNames (const AudioEditor& editor)
{
    std::vector<juce::String> names;
    for (int i = 0; i < AudioEditor::numPresetRows; ++i)
        if (auto* row = editor.getPresetRow (i); row->isVisible() && row->getPreset() != nullptr)
            names.push_back (row->getPreset()->name);
    return names;
}
} // namespace vn::test
