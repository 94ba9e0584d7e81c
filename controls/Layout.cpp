/*
 * Replaces the parts of JUCE's V2 look that the editor draws its own way: popup menus, combo boxes
 * and window shadows. The constructor sets the menu colours, which the inherited item drawing then
 * reads. Menu items are measured with the font from getPopupMenuFont, so a change there alters
 * both their size and their text. Image drawing applies to vn::Menu alone, while the text
 * placement applies to any combo box with this look.
 */
#include "controls/Layout.h"

#include "controls/Font.h"
#include "controls/Menu.h"
#include "controls/Palette.h"
#include "core/Resources.h"

namespace vn
{
namespace
{
// Images from JUCE's cache share their pixels with other users of the same picture, so they are
// for drawing from, not into.
juce::Image builtInImage (const char* name)
{
    const auto blob = resources::find (name);
    return juce::ImageCache::getFromMemory (blob.data, static_cast<int> (blob.size));
}
} // namespace

Layout::Layout() : tickImage (builtInImage ("tick.png"))
{
    tickDrawable.setImage (tickImage);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x80c80000));
    setColour (juce::PopupMenu::headerTextColourId, dimAccentColour);
    setColour (juce::PopupMenu::textColourId, textColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accentFillColour);
}

void Layout::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto w = static_cast<float> (width), h = static_cast<float> (height);
    g.setColour (juce::Colour (0xe6111111));
    g.fillRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 5.0f);
    g.setColour (juce::Colour (0xcc0a0a0a));
    // The order matters: this line is 4 wide and centred 1.5 pixels in, so it covers -0.5 to 3.5
    // and would hide the light outline at 0.5 if drawn after it.
    g.drawRoundedRectangle (1.5f, 1.5f, w - 3.0f, h - 3.0f, 5.0f, 4.0f);
    g.setColour (brightTextColour.withAlpha (0.9f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 5.0f, 0.5f);
}

void Layout::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* itemTextColour)
{
    // An item's own icon is dropped, as its place serves the tick.
    juce::ignoreUnused (icon);
    if (isSeparator)
    {
        // One pixel down is the middle of the 3-pixel row that getIdealPopupMenuItemSize gives a
        // separator.
        g.setColour (juce::Colour (0xe6737373));
        g.fillRect (area.getX() + 1, area.getY() + 1, area.getWidth() - 2, 1);
        return;
    }
    // The tick is a picture in the icon column instead of JUCE's tick mark.
    juce::LookAndFeel_V2::drawPopupMenuItem (g, area, false, isActive, isHighlighted, false, hasSubMenu, text,
                                             shortcutKeyText, isTicked ? &tickDrawable : nullptr, itemTextColour);
}

juce::Font Layout::getPopupMenuFont()
{
    return Font (2, 0);
}

void Layout::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        // The base class supplies the width; its height is then overwritten, so this call has to
        // come first.
        juce::LookAndFeel_V2::getIdealPopupMenuItemSize (text, true, standardMenuItemHeight, idealWidth, idealHeight);
        idealHeight = 3;
        return;
    }
    const auto font = getPopupMenuFont();
    // The 13.8-pixel font gives 17.94, rounded to 18; the standard item height passed in is not
    // used here.
    idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    idealWidth = font.getStringWidth (text) + 28;
}

void Layout::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox& box)
{
    auto* menu = dynamic_cast<Menu*> (&box);
    if (menu == nullptr)
    {
        // Only image menus are meant to use this look; anything else keeps JUCE's drawing.
        juce::LookAndFeel_V2::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }
    const auto& image = menu->getImage();
    // The source is the menu's current frame, stretched to the size of the box if the two differ.
    g.drawImage (image, 0, 0, width, height, 0, menu->getFrameOffset(), image.getWidth(), menu->getFrameHeight());

    const auto wanted = box.isEnabled() ? brightTextColour : dimTextColour;
    // This runs while painting, and a colour change can ask for another repaint, so the colour is
    // set only when it differs.
    if (box.findColour (juce::ComboBox::textColourId) != wanted)
        box.setColour (juce::ComboBox::textColourId, wanted);
}

void Layout::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves 1 pixel free at the left, top and bottom and 3 at the right.
    label.setBounds (1, 1, box.getWidth() - 4, box.getHeight() - 2);
    label.setFont (Font (1, 0));
    label.setMinimumHorizontalScale (1.0f);
}

std::unique_ptr<juce::DropShadower> Layout::createDropShadowerForComponent (juce::Component&)
{
    // JUCE takes a null shadower as no shadow.
    return {};
}
} // namespace vn
