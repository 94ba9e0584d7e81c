#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
// A hyperlink whose address opens through vn::UrlLauncher (no shell in between).
class LinkButton : public juce::HyperlinkButton
{
public:
    LinkButton (const juce::String& text, const juce::URL& address);

protected:
    void clicked() override;
};
} // namespace vn
