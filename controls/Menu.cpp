/*
 * Chooses which band of the image is drawn from two facts, pointer over and enabled, recomputed
 * when either changes.
 */
#include "controls/Menu.h"

namespace vn
{
Menu::Menu (const void* pngData, int pngSize, int frameCount)
    : juce::ComboBox ("Menu"),
      image (juce::ImageCache::getFromMemory (pngData, pngSize)),
      frames (juce::jmax (1, frameCount))
{
    setSize (image.getWidth(), image.getHeight() / frames);
}

void Menu::addItemInOrder (const juce::String& text)
{
    addItem (text, getNumItems() + 1);
}

void Menu::mouseEnter (const juce::MouseEvent& event)
{
    juce::ComboBox::mouseEnter (event);
    hovered = true;
    updateFrame();
}

void Menu::mouseExit (const juce::MouseEvent& event)
{
    juce::ComboBox::mouseExit (event);
    hovered = false;
    updateFrame();
}

void Menu::enablementChanged()
{
    juce::ComboBox::enablementChanged();
    updateFrame();
}

void Menu::updateFrame()
{
    frameOffset = hovered ? image.getHeight() / frames : 0;
    // Disabled bands start halfway down: with 4 bands in an image 80 high, disabled and hovered
    // gives 20 + 40 = 60. With 2 bands, disabling leaves the offset alone.
    if (frames == 4 && ! isEnabled())
        frameOffset += image.getHeight() / 2;
    repaint();
}
} // namespace vn
