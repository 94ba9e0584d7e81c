/*
 * Connects a widget to its editor's event dispatcher and posts its help text as the mouse enters
 * and leaves.
 */
#include "controls/Control.h"

#include "controls/ControlEditor.h"
#include "core/EventIds.h"

namespace vn
{
Control::Control (ControlEditor* owner, const juce::String& text) : helpText (text)
{
    // With no owner both bases get a null dispatcher, so the widget is tied to no editor.
    auto* dispatcher = owner != nullptr ? owner->getEventDispatcher() : nullptr;
    EventPoster::setDispatcher (dispatcher);
    EventResponder::setDispatcher (dispatcher);
}

Control::~Control() = default;

void Control::mouseEnter (const juce::MouseEvent&)
{
    if (helpText.isNotEmpty())
        postStringEvent (eventids::infoText, helpText);
}

void Control::mouseExit (const juce::MouseEvent&)
{
    if (helpText.isNotEmpty())
        postStringEvent (eventids::clearInfoText, {});
}
} // namespace vn
