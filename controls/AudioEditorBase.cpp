#include "controls/AudioEditorBase.h"

#include "core/AudioProcessorBase.h"

namespace vn
{
AudioEditorBase::AudioEditorBase (AudioProcessorBase& p) : juce::AudioProcessorEditor (p), owner (p) {}

AudioEditorBase::~AudioEditorBase() { detachFromProcessor(); }

void AudioEditorBase::detachFromProcessor()
{
    if (detached)
        return;
    detached = true;
    owner.editorClosing (this);
}
} // namespace vn
