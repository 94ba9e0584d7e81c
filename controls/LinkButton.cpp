/*
 * Opens the address through UrlLauncher in place of HyperlinkButton's own launch, with its query
 * parameters included.
 */
#include "controls/LinkButton.h"

#include "core/UrlLauncher.h"

namespace vn
{
LinkButton::LinkButton (const juce::String& text, const juce::URL& address) : juce::HyperlinkButton (text, address) {}

void LinkButton::clicked() { UrlLauncher().open (getURL().toString (true)); }
} // namespace vn
