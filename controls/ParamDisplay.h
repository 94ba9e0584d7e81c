#pragma once

#include "controls/MouseMovable.h"
#include "controls/ValueFormatters.h"

namespace vn
{
class Label;

// A value shown as text made by a formatter, edited by dragging it like a knob. The text takes
// the hover colour while the pointer is over it.
class ParamDisplay : public MouseMovable
{
public:
    ParamDisplay (AudioEditorBase* editor, int parameterIndex, const juce::String& helpText, float defaultValue,
                  bool acceptsMacroDrop, bool midiLearnable);
    ~ParamDisplay() override;

    void setFormatter (ValueFormatter formatterToUse) noexcept { formatter = formatterToUse; }
    void setColours (juce::Colour normal, juce::Colour hover);
    void setFont (int sizeType);
    void setJustification (juce::Justification justification);
    void setText (const juce::String& text);
    juce::String getText() const;

    // Places the display and its label (at 0, 0 in the same size).
    void setDisplayBounds (int x, int y, int width, int height);

    juce::Colour getNormalColour() const noexcept { return normalColour; }
    juce::Colour getHoverColour() const noexcept { return hoverColour; }
    juce::Colour getShownColour() const;
    bool isHovered() const noexcept { return hovered; }
    Label& getLabel() noexcept { return *label; }

    // The click of MIDI-learn mode, as a press on the display would do it (a cell group
    // deselects its cells this way when it closes).
    void performMidiLearnClick() { handleMidiLearnClick(); }

    void setValue (float value) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void enablementChanged() override;

private:
    void showColour();

    Label* label;
    juce::Colour normalColour { 0xff00fa00 };
    juce::Colour hoverColour { 0xff0000fa };
    ValueFormatter formatter = nullptr;
    bool hovered = false;
};
} // namespace vn
