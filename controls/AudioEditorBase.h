#pragma once

#include "core/EditorInterface.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vn
{
class AudioProcessorBase;

/*  The base of the plug-in's editor window: the JUCE editor component and what the processor
    needs of it.

    The destructor detaches the editor from the processor under the processor's callback lock
    before anything of the editor goes away, so no push reaches an editor being destroyed.
*/
class AudioEditorBase : public juce::AudioProcessorEditor, public EditorInterface
{
public:
    explicit AudioEditorBase (AudioProcessorBase& owner);
    ~AudioEditorBase() override;

    AudioProcessorBase& getOwner() const noexcept { return owner; }

protected:
    // Detaches from the processor now (idempotent). A derived editor whose own members must
    // outlive every push calls this first thing in its destructor.
    void detachFromProcessor();

private:
    AudioProcessorBase& owner;
    bool detached = false;
};
} // namespace vn
