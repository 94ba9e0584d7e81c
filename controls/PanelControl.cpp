/*
 * Posts the help text to the info line when the pointer enters and clears the line when it leaves.
 */
#include "controls/PanelControl.h"

#include "core/EventIds.h"

namespace vn
{
PanelControl::PanelControl (EventDispatcher* editorDispatcher, const juce::String& text) : helpText (text)
{
    // Both bases have a setDispatcher, so an unqualified call would be ambiguous.
    EventPoster::setDispatcher (editorDispatcher);
    EventResponder::setDispatcher (editorDispatcher);
}

void PanelControl::mouseEnter (const juce::MouseEvent&)
{
    if (helpText.isNotEmpty())
        postStringEvent (eventids::infoText, helpText);
}

void PanelControl::mouseExit (const juce::MouseEvent&)
{
    if (helpText.isNotEmpty())
        postStringEvent (eventids::clearInfoText, {});
}
} // namespace vn
