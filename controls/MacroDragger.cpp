/*
 * Turns a press on the handle into a start event, a drag that carries the slot number as text, and
 * an end event on release. The drop itself is left to the target.
 */
#include "controls/MacroDragger.h"

#include "controls/BuiltInImage.h"
#include "controls/ControlEditor.h"
#include "core/EventIds.h"

namespace vn
{
MacroDragger::MacroDragger (ControlEditor* owner, int targetSlot, const juce::String& helpText)
    : Control (owner, helpText), container (owner), image (builtInImage ("macro-dragger.png")), slot (targetSlot)
{
    setSize (image.getWidth(), image.getHeight());
}

void MacroDragger::paint (juce::Graphics& g)
{
    g.drawImageAt (image, 0, 0);
}

void MacroDragger::mouseDown (const juce::MouseEvent&)
{
    postActionEvent (eventids::macroDragStarted);
}

void MacroDragger::mouseDrag (const juce::MouseEvent& e)
{
    // Drag events keep coming while the pointer moves; this starts the drag once and leaves a
    // running one alone.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    container->startDragging (juce::String (slot), this, juce::ScaledImage (image), false, nullptr, &e.source);
}

void MacroDragger::mouseUp (const juce::MouseEvent&)
{
    postActionEvent (eventids::macroDragEnded);
}
} // namespace vn
