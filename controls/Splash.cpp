/*
 * Shows an image over a darkened backdrop and provides the hot spot that opens it. A click on the
 * hot spot makes its target visible; a click on the splash hides it and shows the cover area
 * again.
 */
#include "controls/Splash.h"

#include "controls/BuiltInImage.h"
#include "core/EventIds.h"

namespace vn
{
Splash::Splash (ControlEditor* owner, juce::Component* cover, const void* png, int pngSize)
    : Control (owner, {}), coverArea (cover), image (juce::ImageCache::getFromMemory (png, pngSize))
{
    // The size is copied once, here; a later resize of the cover area is not followed.
    if (coverArea != nullptr)
        setSize (coverArea->getWidth(), coverArea->getHeight());
    setOpaque (false);
    setAlpha (0.98f);
}

void Splash::paint (juce::Graphics& g)
{
    // The alpha 0xeb is 235 of 255, so what lies behind still shows faintly.
    g.fillAll (juce::Colour (0xeb000000));
    g.drawImageAt (image, (getWidth() - image.getWidth()) / 2, (getHeight() - image.getHeight()) / 2);
}

void Splash::mouseUp (const juce::MouseEvent&)
{
    setVisible (false);
    if (coverArea != nullptr)
        coverArea->setVisible (true);
}

SplashClickArea::SplashClickArea (ControlEditor* owner, juce::Component* splash, const juce::String& helpText)
    : Control (owner, helpText), target (splash), hoverImage (builtInImage ("splash-hover.png"))
{
    // The hover image sets the size of the clickable area, so paint can draw it at 0, 0 and fill
    // it exactly.
    setBounds (897, 678, hoverImage.getWidth(), hoverImage.getHeight());
}

void SplashClickArea::mouseEnter (const juce::MouseEvent& e)
{
    Control::mouseEnter (e);
    hovered = true;
    repaint();
    postStringEvent (eventids::infoText, "Click for additional information.");
}

void SplashClickArea::mouseExit (const juce::MouseEvent& e)
{
    Control::mouseExit (e);
    hovered = false;
    repaint();
    postStringEvent (eventids::clearInfoText, {});
}

void SplashClickArea::mouseUp (const juce::MouseEvent&)
{
    if (target != nullptr)
        target->setVisible (true);
}

void SplashClickArea::paint (juce::Graphics& g)
{
    if (hovered)
        g.drawImageAt (hoverImage, 0, 0);
}
} // namespace vn
