#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
/*  The editor's look and feel: dark translucent popup menus with a tick picture, vn::Font
    everywhere it draws text, image combo boxes (vn::Menu) and no drop shadows. Everything else
    is JUCE's own.
*/
class Layout : public juce::LookAndFeel_V2
{
public:
    Layout();

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component& component) override;

    const juce::Image& getTickImage() const noexcept { return tickImage; }

private:
    juce::Image tickImage;
    juce::DrawableImage tickDrawable;
};
} // namespace vn
