#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
// Hides the pointer while a control is dragged and shows it again afterwards. One lives in each
// control that does so. Message thread only.
class Mouse
{
public:
    explicit Mouse (juce::Component& ownerComponent) noexcept : owner (ownerComponent) {}
    virtual ~Mouse() = default;

    // Saves the cursor shown now and hides the pointer; does nothing while it is hidden already,
    // so a second call keeps the cursor saved by the first.
    void hideCursor();

    // Gives the owner its default cursor again and shows the saved cursor.
    void restoreCursor();

    // The cursor saved by the last hide; null before the first.
    const juce::MouseCursor* getSavedCursor() const noexcept { return savedCursor.get(); }

private:
    juce::Component& owner;
    std::unique_ptr<juce::MouseCursor> savedCursor;
};
} // namespace vn
