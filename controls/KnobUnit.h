#pragma once

#include "controls/AudioControl.h"
#include "controls/ValueFormatters.h"

namespace vn
{
class Knob;
class Label;
class ParamDisplay;

/*  The 47 x 57 unit of the synth page: a knob (normal or alternative strip) at (6, 0), its
    caption under it and its value text at the bottom. The unit is the MIDI-learnable part and
    shows the help text; drags on the knob or the text edit the parameter. Disabled, the caption
    and text dim.
*/
class KnobUnit : public AudioControl
{
public:
    static constexpr int width = 47;
    static constexpr int height = 57;

    KnobUnit (AudioEditorBase* editor, int parameterIndex, const juce::String& caption, ValueFormatter formatter,
              bool altKnobImage, const juce::String& helpText, float defaultValue, bool acceptsMacroDrop);
    ~KnobUnit() override;

    void setValue (float value) override;
    void enablementChanged() override;

    Knob& getKnob() noexcept { return *knob; }
    Label& getCaption() noexcept { return *caption; }
    ParamDisplay& getDisplay() noexcept { return *display; }

private:
    Knob* knob;
    Label* caption;
    ParamDisplay* display;
};
} // namespace vn
