#pragma once

#include "controls/Control.h"

namespace vn
{
class AudioEditorBase;

/*  A control bound to one host parameter (or to none: index -1). It receives the parameter's
    step or value from the editor's timer, sends edits and gestures through the editor (never
    showing its own edit: the value comes back through the parameter ring), takes part in MIDI
    learn and accepts macro targets dropped on it.

    MIDI learn: in learn mode a click selects the control (posting a deselect for every other
    control, then a learn request for its parameter) or, when selected, deselects it (a learn
    request for parameter -1). Only a control built MIDI-learnable with a parameter index of 0 or
    more takes part. While learning or while a macro is dragged, the base paint shows a
    translucent overlay, outlined on the selected control or the one under the drag.

    Message thread only; registrations on the editor dispatcher end with the dispatcher.
*/
class AudioControl : public Control, public juce::DragAndDropTarget
{
public:
    // The accent colour of the overlay.
    static constexpr juce::uint32 overlayColour = 0xffec7811;

    AudioControl (AudioEditorBase* editor, int parameterIndex, const juce::String& helpText, bool acceptsMacroDrop,
                  bool midiLearnable);
    ~AudioControl() override;

    // A stepped parameter's new step; the default calls setIntValue.
    virtual void parameterIntChanged (int parameterIndex, int step);
    virtual void setIntValue (int step);
    // A continuous parameter's new normalised value; the default calls setValue.
    virtual void parameterValueChanged (int parameterIndex, float value);
    virtual void setValue (float value);
    virtual bool isMenuControl() const { return false; }

    int getParameterIndex() const noexcept { return parameterIndex; }

    // Edits of this control's parameter, or of an explicit one, through the editor.
    void setParameterNotifyingHost (float value);
    void setParameterNotifyingHost (int index, float value);
    void beginParameterChangeGesture();
    void beginParameterChangeGesture (int index);
    void endParameterChangeGesture();
    void endParameterChangeGesture (int index);

    int getMidiCc() const noexcept { return midiCc; }
    bool isMidiLearnable() const noexcept { return midiLearnable; }
    bool isMidiLearnMode() const noexcept { return midiLearnMode; }
    bool isLearnSelected() const noexcept { return learnSelected; }
    bool isMacroDragActive() const noexcept { return macroDragActive; }
    bool isDragOver() const noexcept { return dragOver; }
    bool acceptsMacroDrops() const noexcept { return acceptsMacroDrop; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void handleEvent (const Event& event) override;

protected:
    // The click in MIDI-learn mode (nothing outside it); controls with a mouseDown of their own
    // end with it.
    void handleMidiLearnClick();
    // The learn or drag overlay as the base paint draws it.
    void paintOverlay (juce::Graphics& g);
    // True when the parent is a cell group (its component ID "CellGroup", any case).
    bool isInCellGroup() const;

    AudioEditorBase* editor;

private:
    int parameterIndex;
    bool dragOver = false;
    int midiCc = -1;
    bool midiLearnMode = false;
    bool learnSelected = false;
    bool ignoreNextDeselect = false;
    bool midiLearnable = false;
    bool macroDragActive = false;
    bool acceptsMacroDrop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioControl)
};
} // namespace vn
