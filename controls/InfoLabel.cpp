/*
 * Shows texts that arrive as string events and keeps in rememberedText the one a help text
 * replaced.
 */
#include "controls/InfoLabel.h"

#include "core/EventIds.h"

namespace vn
{
InfoLabel::InfoLabel (AudioEditorBase* editor, const juce::String& t) : ScrollableText (editor, t, 2)
{
    if (getResponderDispatcher() != nullptr)
    {
        registerForEvent (stringEventType, eventids::statusText);
        registerForEvent (stringEventType, eventids::infoText);
        registerForEvent (stringEventType, eventids::clearInfoText);
    }
}

void InfoLabel::mouseUp (const juce::MouseEvent&)
{
    setText (" ");
}

void InfoLabel::handleEvent (const Event& event)
{
    if (event.type != stringEventType)
        return;
    const juce::String& t = static_cast<const StringEvent&> (event).text;
    switch (event.id)
    {
        case eventids::statusText:
            // A status text becomes the new base text; a remembered one left here would overwrite
            // it at the next clear.
            rememberedText = {};
            setText (t);
            break;
        case eventids::infoText:
            // Only the first help text saves what it replaces: after status A, help B and help C,
            // clearing must bring back A, not B.
            if (rememberedText.isEmpty())
                rememberedText = getText();
            setText (t);
            break;
        case eventids::clearInfoText:
            if (rememberedText.isNotEmpty())
            {
                setText (rememberedText);
                rememberedText = {};
            }
            break;
        default:
            break;
    }
}
} // namespace vn
