#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
/*  A button drawn from a vertical strip of 2, 3 or 4 equal bands. Toggling: 2 bands show on (0)
    and off (1); 4 bands show on (0, hovered 1) and off (2, hovered 3). Push: 0 idle, 1 hovered,
    and for 3 bands 2 while hovered and pressed. Every button starts toggled on.
*/
class Button : public juce::Button
{
public:
    Button (const void* pngData, int pngSize, int frames, bool clickingTogglesState);

    // The band paintButton draws for the given pointer state.
    int getBandFor (bool isMouseOverButton, bool isButtonDown) const noexcept;

    const juce::Image& getImage() const noexcept { return image; }
    int getFrames() const noexcept { return frames; }

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    juce::Image image;
    int frames;
    bool toggles;
};
} // namespace vn
