#pragma once

#include "controls/Control.h"

namespace vn
{
// An opaque picture of its own size, used for page backgrounds. It owns the components added to
// it and deletes them, last first, when it goes.
class ImagePanel : public Control
{
public:
    ImagePanel (ControlEditor* owner, const void* pngData, int pngSize);
    ~ImagePanel() override;

    void paint (juce::Graphics& g) override;

    const juce::Image& getImage() const noexcept { return image; }

private:
    juce::Image image;
};
} // namespace vn
