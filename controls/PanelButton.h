#pragma once

#include "controls/Control.h"

#include <functional>

namespace vn
{
/*  A small image button of the panels that posts an event when clicked: an action event, or
    an int event with a value. Drawn from a two-band strip: band 1 while the pointer is over it.
*/
class PanelButton : public Control
{
public:
    PanelButton (ControlEditor* owner, const char* resourceName, const juce::String& helpText);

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
