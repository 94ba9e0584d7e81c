#pragma once

// The synth processor with its preset library, and what its window's browser lists, for the
// tests of the real window.
#include "editor/AudioEditor.h"
#include "plugin/AudioProcessor.h"

#include <memory>
#include <vector>

namespace vn::test
{
// The synth processor on a freshly unpacked factory library, prepared to play.
std::unique_ptr<AudioProcessor> makeSynthOnFreshLibrary();

// The names of the browser rows that show a preset, top to bottom.
std::vector<juce::String> shownPresetNames (const AudioEditor& editor);
} // namespace vn::test
