#pragma once

#include "controls/PanelControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn::panellook
{
const juce::Colour accentColour (0xffec7811);
const juce::Colour brightTextColour (0xffe6e6e6);
const juce::Colour textColour (0xffd2d2d2);

// "Verdana" of size type 0 to 3 (10, 11.4, 13.8, 14.8 pixels).
juce::Font font (int sizeType);

// A one-line label in that font: bottom-left, never squeezed, no border.
std::unique_ptr<juce::Label> makeLabel (int fontSizeType, const juce::String& text);

// A built-in PNG by resource name (an invalid image when there is none).
juce::Image loadImage (const char* resourceName);

// A push button drawn from a built-in strip of two bands: band 0 normally, band 1 while the
// pointer is over it or it is pressed. Its size is one band.
std::unique_ptr<juce::Button> makeStripButton (const char* resourceName);
} // namespace vn::panellook

namespace vn
{
/*  A small image button of the panels that posts an event when clicked: an action event, or
    an int event with a value. Drawn from a two-band strip like the dialog buttons.
*/
class PanelButton : public PanelControl
{
public:
    PanelButton (EventDispatcher* editorDispatcher, const char* resourceName, const juce::String& helpText);

    void postsActionEvent (int id) { eventId = id; postsInt = false; }
    void postsIntEvent (int id, int value) { eventId = id; intValue = value; postsInt = true; }

    std::function<void()> onClick;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Image image;
    int eventId = 0;
    int intValue = 0;
    bool postsInt = false;
    bool hovered = false;
};
} // namespace vn
