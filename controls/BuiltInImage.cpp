/*
 * Looks up embedded PNG data by resource name and either decodes it to an image or passes the raw
 * bytes to a button that decodes them itself.
 */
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

std::unique_ptr<ButtonControl> makeBuiltInButtonControl (ControlEditor* owner, const char* resourceName, int actionId,
                                                         int intValue, const juce::String& helpText)
{
    const auto blob = resources::find (resourceName);
    // Shift action, off event and on event are all 0, so a click posts one event at most and the
    // control follows none.
    return std::make_unique<ButtonControl> (owner, blob.data, (int) blob.size, actionId, 0, helpText, 2, false, 0, 0,
                                            intValue);
}
} // namespace vn
