#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vn
{
/*  What a shape editor needs of the control around it: the host parameter gestures its edits
    become, the texts it posts, a millisecond clock, repaints and the pointer. Message thread only.
*/
class ShapeEditHost
{
public:
    virtual ~ShapeEditHost() = default;

    // One whole gesture on a host parameter: begin, set the value, end.
    virtual void sendParameter (int parameterIndex, float value) = 0;
    // A string event (status, info or clear-info text) through the control's poster.
    virtual void postText (int eventId, const juce::String& text) = 0;
    // JUCE's millisecond counter.
    virtual uint32_t millisecondCounter() = 0;
    // The picture of the shape is stale.
    virtual void repaintShape() = 0;

    virtual void hideCursor() = 0;
    virtual void restoreCursor() = 0;
    virtual void setCursorScreenPosition (int x, int y) = 0;
};
} // namespace vn
