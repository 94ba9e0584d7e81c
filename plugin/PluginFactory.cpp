#include "plugin/AudioProcessor.h"

// JUCE's plug-in client creates the one processor of an instance through this. If the start-up
// throws, the half-built processor is gone and the exception reaches the client.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return vn::createProcessor();
}
