/*
 * Draws one cached picture unscaled; components added to it must be created with new and have no
 * second owner, since the destructor deletes them.
 */
#include "controls/ImagePanel.h"

namespace vn
{
ImagePanel::ImagePanel (ControlEditor* owner, const void* pngData, int pngSize)
    : Control (owner, {}),
      image (juce::ImageCache::getFromMemory (pngData, pngSize))
{
    setSize (image.getWidth(), image.getHeight());
    setOpaque (true);
}

ImagePanel::~ImagePanel()
{
    deleteAllChildren();
}

void ImagePanel::paint (juce::Graphics& g)
{
    g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, 0, getWidth(), getHeight());
}
} // namespace vn
