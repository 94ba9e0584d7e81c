/*
 * Creates the button states on the inherited dispatcher, and builds the processor in two steps,
 * construction and then initialise.
 */
#include "plugin/AudioProcessor.h"

#include "controls/ButtonStates.h"

namespace vn
{
AudioProcessor::AudioProcessor() : ownedButtonStates (std::make_unique<ButtonStates> (dispatcher))
{
    setButtonStates (ownedButtonStates.get());
}

// Defined here because unique_ptr needs the complete ButtonStates type to delete it.
AudioProcessor::~AudioProcessor() = default;

AudioProcessor* createProcessor()
{
    std::unique_ptr<AudioProcessor> processor (new AudioProcessor());
    AudioProcessorPolyraAndPolyraLite::initialise (processor.get(), processor.get());
    return processor.release();
}
} // namespace vn
