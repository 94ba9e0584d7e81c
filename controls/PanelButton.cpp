/*
 * Draws an image button from a strip whose upper half is the normal picture and lower half the
 * hover picture. The pointer's entering and leaving set the hovered flag that paint reads, and a
 * release inside the button posts the configured event, then runs onClick.
 */
#include "controls/PanelButton.h"

#include "controls/BuiltInImage.h"

namespace vn
{
PanelButton::PanelButton (ControlEditor* owner, const char* resourceName, const juce::String& helpText)
    : Control (owner, helpText), image (builtInImage (resourceName))
{
    if (image.isValid())
        setSize (image.getWidth(), image.getHeight() / 2);
}

void PanelButton::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;
    const int band = image.getHeight() / 2;
    g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, hovered ? band : 0, image.getWidth(), band);
}

void PanelButton::mouseEnter (const juce::MouseEvent& e)
{
    Control::mouseEnter (e);
    hovered = true;
    repaint();
}

void PanelButton::mouseExit (const juce::MouseEvent& e)
{
    Control::mouseExit (e);
    hovered = false;
    repaint();
}

void PanelButton::mouseUp (const juce::MouseEvent& e)
{
    // Dragging off the button before letting go cancels the click.
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    // Id 0 stands for no event, which leaves onClick alone to run.
    if (eventId != 0)
    {
        if (postsInt)
            postIntEvent (eventId, intValue);
        else
            postActionEvent (eventId);
    }
    if (onClick)
        onClick();
}
} // namespace vn
