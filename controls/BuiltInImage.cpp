#include "controls/BuiltInImage.h"

#include "core/Resources.h"

namespace vn
{
juce::Image builtInImage (const char* resourceName)
{
    const auto blob = resources::find (resourceName);
    if (blob.isEmpty())
        return {};
    return juce::ImageCache::getFromMemory (blob.data, (int) blob.size);
}

std::unique_ptr<Button> makeBuiltInButton (const char* resourceName, int frames, bool clickingTogglesState)
{
    const auto blob = resources::find (resourceName);
    return std::make_unique<Button> (blob.data, (int) blob.size, frames, clickingTogglesState);
}
} // namespace vn
