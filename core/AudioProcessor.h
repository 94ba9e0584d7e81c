#pragma once

#include "core/AudioProcessorPolyraAndPolyraLite.h"

namespace vn
{
// The processor the host gets: the synth processor under the plug-in's own identity. Made only
// by createPluginFilter, which also runs its start-up.
class AudioProcessor : public AudioProcessorPolyraAndPolyraLite
{
public:
    AudioProcessor();
    ~AudioProcessor() override;
};

// A new processor with its start-up done (what createPluginFilter returns). The start-up's
// exception, if any, goes on to the caller after the half-built processor is deleted.
AudioProcessor* createProcessor();
} // namespace vn
