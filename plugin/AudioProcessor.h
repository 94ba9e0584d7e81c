#pragma once

#include "plugin/AudioProcessorPolyraAndPolyraLite.h"

#include <memory>

namespace vn
{
class ButtonStates;

// The processor the host gets: the synth processor under the plug-in's own identity. Made only
// by createPluginFilter, which also runs its start-up. It owns the editor buttons' toggle states
// (on the processor's own dispatcher), which outlive every editor.
class AudioProcessor : public AudioProcessorPolyraAndPolyraLite
{
public:
    AudioProcessor();
    ~AudioProcessor() override;

private:
    std::unique_ptr<ButtonStates> ownedButtonStates;
};

// A new processor with its start-up done (what createPluginFilter returns). The start-up's
// exception, if any, goes on to the caller after the half-built processor is deleted.
AudioProcessor* createProcessor();
} // namespace vn
