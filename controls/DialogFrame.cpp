/*
 * Draws the common frame of the editor's dialogs: a dimmed backdrop, a centred box with a title,
 * and a wrapped message. Measuring and drawing the message share layoutMessage, so both use the
 * same line breaks. The last two methods cover focus lost to a click in the plug-in's own windows
 * and a dialog deleted while its modal loop runs.
 */
#include "controls/DialogFrame.h"

#include "controls/ControlEditor.h"
#include "controls/Font.h"
#include "controls/Label.h"
#include "controls/Palette.h"

namespace vn
{
const char* const allowedNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789()-";

// ControlEditor is not a Component, so the cast crosses to the owner's component side and gives
// null when there is none; isFocusLossFromOwnClick allows for that.
DialogFrame::DialogFrame (ControlEditor* owner, int editorWidth, int editorHeight)
    : Control (owner, {}),
      boxX ((editorWidth - boxWidth) / 2),
      boxY ((editorHeight - boxHeight) / 2),
      editorWindow (dynamic_cast<juce::Component*> (owner))
{
    setBounds (0, 0, editorWidth, editorHeight);
    // The backdrop is translucent, so the editor behind must still be painted.
    setOpaque (false);

    titleLabel = std::make_unique<Label> (3, juce::String());
    titleLabel->setColour (juce::Label::textColourId, textColour);
    titleLabel->setBounds (boxX + 12, boxY + 10, 360, 20);
    addAndMakeVisible (*titleLabel);
}

DialogFrame::~DialogFrame() = default;

void DialogFrame::paintFrame (juce::Graphics& g) const
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 178));

    const juce::Rectangle<float> box ((float) boxX, (float) boxY, (float) boxWidth, (float) boxHeight);
    g.setColour (juce::Colour ((juce::uint8) 110, (juce::uint8) 110, (juce::uint8) 110, (juce::uint8) 230));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 230));
    g.fillRoundedRectangle (box.withHeight (39.0f), 8.0f);
    g.setColour (brightTextColour);
    g.drawRoundedRectangle (box, 8.0f, 1.0f);
}

juce::GlyphArrangement DialogFrame::layoutMessage (const juce::String& text, int bx, int by)
{
    juce::GlyphArrangement glyphs;
    // The y value is the baseline of the first line, and lines wrap at 360 pixels.
    glyphs.addJustifiedText (Font (3, 0), text, (float) (bx + 20), (float) (by + 62), 360.0f,
                             juce::Justification::left);
    return glyphs;
}

int DialogFrame::drawMessage (juce::Graphics& g, const juce::String& text) const
{
    const auto glyphs = layoutMessage (text, boxX, boxY);
    g.setColour (juce::Colours::black);
    glyphs.draw (g);
    // The height covers all wrapped lines, with the fraction cut off.
    return (int) glyphs.getBoundingBox (0, -1, false).getHeight();
}

bool DialogFrame::isFocusLossFromOwnClick() const
{
    // If another component of this process now has the focus, the answer is false; only a focus
    // held by none is examined further.
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return false;
    if (! juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return false;
    // The pointer's last place: the motion that brought it to the click came before the press.
    const auto* under = juce::Desktop::getInstance().findComponentAt (juce::Desktop::getMousePosition());
    if (under == nullptr)
        return false;
    const auto* window = under->getTopLevelComponent();
    return window == getTopLevelComponent() || (editorWindow != nullptr && window == editorWindow->getTopLevelComponent());
}

// The loop dispatches messages, so the dialog may be deleted before it returns. After false the
// caller must not touch any member.
bool DialogFrame::runModalLoopUnlessDeleted()
{
    const juce::Component::SafePointer<DialogFrame> alive (this);
    runModalLoop();
    return alive != nullptr;
}
} // namespace vn
