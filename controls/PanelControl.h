#pragma once

#include "core/EventPoster.h"
#include "core/EventResponder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
/*  A component that posts and receives on the editor's event bus and shows its help text in the
    info line while the pointer is over it: the base of the dialogs and panels. It borrows the
    editor side's dispatcher.
*/
class PanelControl : public juce::Component, public EventPoster, public EventResponder
{
public:
    PanelControl (EventDispatcher* editorDispatcher, const juce::String& helpText);

    juce::String getHelpText() const { return helpText; }
    void setHelpText (const juce::String& text) { helpText = text; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::String helpText;
};
} // namespace vn
