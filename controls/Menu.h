#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
/*  A combo box drawn from an image of 2 or 4 equal bands stacked vertically: normal, hovered
    and, with 4 bands, disabled and disabled-hovered. vn::Layout draws it. Items are added in step
    order with ids 1, 2, 3...
*/
class Menu : public juce::ComboBox
{
public:
    Menu (const void* pngData, int pngSize, int frames);

    // Appends an item with the next id (the item count + 1).
    void addItemInOrder (const juce::String& text);

    const juce::Image& getImage() const noexcept { return image; }
    int getFrames() const noexcept { return frames; }
    int getFrameOffset() const noexcept { return frameOffset; }
    int getFrameHeight() const noexcept { return image.getHeight() / frames; }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void enablementChanged() override;

private:
    void updateFrame();

    juce::Image image;
    int frames;
    int frameOffset = 0;
    bool hovered = false;
};
} // namespace vn
