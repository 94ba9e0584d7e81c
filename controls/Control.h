#pragma once

#include "core/EventPoster.h"
#include "core/EventResponder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
class ControlEditor;

/*  Base of the editor's widgets: a component that posts to and listens on the editor's queued
    dispatcher (so its posts reach the processor side once, at the next tick) and shows its help
    text in the info line while the mouse is over it. Message thread only.
*/
class Control : public juce::Component, public EventPoster, public EventResponder
{
public:
    Control (ControlEditor* owner, const juce::String& helpText);
    ~Control() override;

    juce::String getHelpText() const { return helpText; }
    void setHelpText (const juce::String& text) { helpText = text; }

    // Post the help text (event 2) and clear it (event 3); nothing for an empty help text.
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    juce::String helpText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Control)
};
} // namespace vn
