#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vn
{
class ButtonStates;
class ControlEditor;

/*  One toolbar strip of the shape editors: 18 x 18 image buttons that post the editors' action
    events (the second action with Shift). The wave strip serves the wave editor, the envelope
    strip the envelope editor; the snap and note-grid buttons keep their state in the processor's
    button states, the three envelope zooms switch each other off. Message thread only.
*/
class ShapeToolbar : public juce::Component
{
public:
    enum Strip
    {
        waveStrip,
        envelopeStrip
    };

    // States may be null (no button keeps a state then).
    ShapeToolbar (ControlEditor* editor, ButtonStates* states, Strip strip);
    ~ShapeToolbar() override;

    // The button posting the action, null when the strip has none.
    juce::Component* findButton (int actionId) const;
};
} // namespace vn
