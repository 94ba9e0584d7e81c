#pragma once

#include "controls/Control.h"

namespace vn
{
// The product's information image centred on a dark backdrop over the whole window; a click
// anywhere closes it and shows the cover area (the synth page) again.
class Splash : public Control
{
public:
    Splash (ControlEditor* owner, juce::Component* coverArea, const void* png, int pngSize);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Component* coverArea;
    juce::Image image;
};

// The logo hot spot in the window's lower right corner: lights up and hints in the info line
// while pointed at, and opens the splash when clicked.
class SplashClickArea : public Control
{
public:
    SplashClickArea (ControlEditor* owner, juce::Component* target, const juce::String& helpText);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isHovered() const noexcept { return hovered; }

private:
    juce::Component* target;
    juce::Image hoverImage;
    bool hovered = false;
};
} // namespace vn
