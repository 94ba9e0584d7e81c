/*
 * Hides the main mouse pointer over owner and brings it back, showing the cursor saved by
 * hideCursor or, with none saved, just revealing the pointer.
 */
#include "core/Mouse.h"

namespace vn
{
void Mouse::hideCursor()
{
    // A repeated hide must not overwrite the saved cursor with the invisible one.
    if (owner.getMouseCursor() == juce::MouseCursor::NoCursor)
        return;
    savedCursor = std::make_unique<juce::MouseCursor> (owner.getMouseCursor());
    owner.setMouseCursor (juce::MouseCursor::NoCursor);
    owner.updateMouseCursor();
    juce::Desktop::getInstance().getMainMouseSource().hideCursor();
}

void Mouse::restoreCursor()
{
    owner.setMouseCursor (juce::MouseCursor::NormalCursor);
    owner.updateMouseCursor();
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    if (savedCursor != nullptr)
        source.showMouseCursor (*savedCursor);
    else
        source.revealCursor();
}
} // namespace vn
