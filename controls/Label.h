#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
// The text label of the editor: vn::Font of the given size type, bottom-left, never squeezed,
// no borders. Enabling or disabling it changes nothing by itself; its owner sets the colours.
class Label : public juce::Label
{
public:
    Label (int fontSizeType, const juce::String& text);

    void enablementChanged() override;
};
} // namespace vn
