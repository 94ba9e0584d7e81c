#include "core/AudioProcessor.h"

// JUCE's plug-in client creates the one processor of an instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vn::AudioProcessor();
}
