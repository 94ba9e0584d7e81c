/*
 * Wraps each point value in its own begin and end gesture and forwards editor texts as string
 * events.
 */
#include "controls/ShapeEditorControl.h"

namespace vn
{
void ShapeEditorControl::sendPointParameter (int index, float value)
{
    beginParameterChangeGesture (index);
    setParameterNotifyingHost (index, value);
    endParameterChangeGesture (index);
}

void ShapeEditorControl::postShapeText (int eventId, const juce::String& text) { postStringEvent (eventId, text); }
} // namespace vn
