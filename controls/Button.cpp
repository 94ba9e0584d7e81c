/*
 * Picks one band of a vertical image strip from the toggle and pointer state and draws it at the
 * component's origin.
 */
#include "controls/Button.h"

namespace vn
{
// At least one frame is kept, because the image height is divided by the count.
Button::Button (const void* pngData, int pngSize, int frameCount, bool clickingTogglesState)
    : juce::Button ("vn::Button"),
      image (juce::ImageCache::getFromMemory (pngData, pngSize)),
      frames (juce::jmax (1, frameCount)),
      toggles (clickingTogglesState)
{
    setClickingTogglesState (clickingTogglesState);
    setToggleState (true, juce::dontSendNotification);
    setSize (image.getWidth(), image.getHeight() / frames);
}

int Button::getBandFor (bool isMouseOverButton, bool isButtonDown) const noexcept
{
    const bool on = getToggleState();
    if (toggles)
    {
        if (frames == 2)
            return on ? 0 : 1;
        // Off and hovered gives 2 + 1 = 3, the last band of a four-band strip.
        return (on ? 0 : 2) + (isMouseOverButton ? 1 : 0);
    }
    if (! isMouseOverButton)
        return 0;
    if (frames == 3 && isButtonDown)
        return 2;
    return 1;
}

void Button::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const int bandHeight = image.getHeight() / frames;
    // In an 80 pixel strip of 4 bands, band 3 starts at 80 * 3 / 4 = 60.
    const int top = image.getHeight() * getBandFor (isMouseOverButton, isButtonDown) / frames;
    g.drawImage (image, 0, 0, image.getWidth(), bandHeight, 0, top, image.getWidth(), bandHeight);
}
} // namespace vn
