#pragma once

#include "controls/Control.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
// The characters every name field accepts (letters, digits, the blank, "(", ")" and "-").
extern const char* const allowedNameCharacters;
constexpr int maxNameLength = 50;

/*  The frame shared by the dialogs: a component as large as the editor, not opaque, that
    darkens it and draws a 400 x 280 box with a title band, centred in the editor (box x and y
    truncated toward zero), and the title label in that band.
*/
class DialogFrame : public Control
{
public:
    static constexpr int boxWidth = 400;
    static constexpr int boxHeight = 280;

    DialogFrame (ControlEditor* owner, int editorWidth, int editorHeight);
    ~DialogFrame() override;

    int getBoxX() const noexcept { return boxX; }
    int getBoxY() const noexcept { return boxY; }
    juce::Label& getTitleLabel() const noexcept { return *titleLabel; }

    // The text under the title (black, 14.8 pixels, wrapped at 360 pixels, first baseline at
    // (box x + 20, box y + 62)) as it is drawn.
    static juce::GlyphArrangement layoutMessage (const juce::String& text, int bx, int by);

protected:
    // Darkens the whole component, then draws the box, its title band and its outline.
    void paintFrame (juce::Graphics&) const;

    // Draws the text under the title; returns the height of its glyphs (0 for an empty text).
    int drawMessage (juce::Graphics&, const juce::String& text) const;

    // One modal loop; false when the editor closed inside it and so deleted this dialog, which
    // the caller must then no longer touch.
    bool runModalLoopUnlessDeleted();

    // Under a click-to-focus window manager a click on a window first takes the keyboard focus
    // from the window that has it, before the press arrives. Such a loss, in the middle of a
    // click into this dialog or the editor window, is no answer: the press that follows is.
    // True when the focus has left the plug-in's windows (no component holds it: not a move to
    // another of its components) while a mouse button is down over one of them.
    bool isFocusLossFromOwnClick() const;

    const int boxX;
    const int boxY;
    std::unique_ptr<juce::Label> titleLabel;

private:
    juce::Component::SafePointer<juce::Component> editorWindow;
};
} // namespace vn
