/*
 * Builds the fonts, labels, images and strip buttons that give the panels their look, and
 * implements an image button that posts events. Both kinds of button cut a strip into an upper
 * normal half and a lower lit half and take the size of one half. The event button picks its half
 * at paint time from the hovered flag, while makeStripButton hands the two halves to a JUCE
 * button.
 */
#include "controls/PanelLook.h"

#include "core/Resources.h"

namespace vn::panellook
{
juce::Font font (int sizeType)
{
    static constexpr float heights[] = { 10.0f, 11.4f, 13.8f, 14.8f };
    // Sizes out of range are clamped: -1 gives 10 pixels and 7 gives 14.8.
    return juce::Font ("Verdana", heights[juce::jlimit (0, 3, sizeType)], juce::Font::plain);
}

std::unique_ptr<juce::Label> makeLabel (int fontSizeType, const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setFont (font (fontSizeType));
    label->setJustificationType (juce::Justification::bottomLeft);
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize ({});
    return label;
}

juce::Image loadImage (const char* resourceName)
{
    const auto blob = resources::find (resourceName);
    if (blob.isEmpty())
        return {};
    // The cache finds images by their data address, so repeated loads of one resource can share
    // the same pixels.
    return juce::ImageCache::getFromMemory (blob.data, (int) blob.size);
}

std::unique_ptr<juce::Button> makeStripButton (const char* resourceName)
{
    const juce::Image strip = loadImage (resourceName);
    auto button = std::make_unique<juce::ImageButton>();
    if (strip.isValid())
    {
        // An odd strip height loses its last row: 41 rows make two bands of 20.
        const int bandHeight = strip.getHeight() / 2;
        const auto normal = strip.getClippedImage ({ 0, 0, strip.getWidth(), bandHeight });
        const auto lit = strip.getClippedImage ({ 0, bandHeight, strip.getWidth(), bandHeight });
        // The first two flags stop the button from resizing itself or rescaling its images, so the
        // size is set separately below.
        button->setImages (false, false, true, normal, 1.0f, {}, lit, 1.0f, {}, lit, 1.0f, {});
        button->setSize (strip.getWidth(), bandHeight);
    }
    return button;
}
} // namespace vn::panellook

namespace vn
{
PanelButton::PanelButton (EventDispatcher* editorDispatcher, const char* resourceName, const juce::String& helpText)
    : PanelControl (editorDispatcher, helpText), image (panellook::loadImage (resourceName))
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
    PanelControl::mouseEnter (e);
    hovered = true;
    repaint();
}

void PanelButton::mouseExit (const juce::MouseEvent& e)
{
    PanelControl::mouseExit (e);
    hovered = false;
    repaint();
}

void PanelButton::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    // The event goes out before onClick runs; id 0 posts nothing.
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
