/*
 * Shows a value as one frame of a strip: setValue turns it into a pixel offset and paint copies
 * the frame found there.
 */
#include "controls/Knob.h"

namespace vn
{
Knob::Knob (AudioEditorBase* editorBase, int parameterIndex, const void* stripPng, int stripSize, const void* disabledPng,
            int disabledSize, const juce::String& helpText, float defaultValueToUse)
    : MouseMovable (editorBase, parameterIndex, helpText, defaultValueToUse, false, false),
      image (juce::ImageCache::getFromMemory (stripPng, stripSize)),
      disabledImage (disabledPng != nullptr ? juce::ImageCache::getFromMemory (disabledPng, disabledSize) : juce::Image()),
      frameCount (image.getHeight() / frameHeight)
{
    setSize (image.getWidth(), frameHeight);
}

void Knob::setValue (float value)
{
    if (value == currentValue)
        return;
    currentValue = value;
    // With 121 frames, 0.5 gives frame 60 and offset 2160, and 1 gives the last frame, 120. Values
    // must lie in 0..1 to stay on the strip.
    const int offset = static_cast<int> (static_cast<float> (frameCount - 1) * value) * frameHeight;
    if (offset != frameOffset)
    {
        frameOffset = offset;
        repaint();
    }
}

void Knob::paint (juce::Graphics& g)
{
    // Without a disabled strip, a disabled knob draws nothing.
    const auto& strip = isEnabled() ? image : disabledImage;
    if (strip.isValid())
        g.drawImage (strip, 0, 0, strip.getWidth(), frameHeight, 0, frameOffset, strip.getWidth(), frameHeight);
}

void Knob::enablementChanged()
{
    repaint();
}
} // namespace vn
