/*
 * Builds a processor and runs its start-up, handing ownership to the caller only once that has
 * succeeded.
 */
#include "core/AudioProcessor.h"

namespace vn
{
AudioProcessor::AudioProcessor() = default;
AudioProcessor::~AudioProcessor() = default;

AudioProcessor* createProcessor()
{
    std::unique_ptr<AudioProcessor> processor (new AudioProcessor());
    AudioProcessorPolyraAndPolyraLite::initialise (processor.get(), processor.get());
    return processor.release();
}
} // namespace vn
