#pragma once

#include "controls/AudioControl.h"

#include <array>
#include <memory>

namespace vn
{
class Label;
class MacroDragger;
class ModalTextEditor;
class ButtonControl;
class ParamDisplay;

/*  The macro panel over the synth page: the four macro names and, for each macro's eight target
    slots (slot = 8 x macro + row), a drag handle while the slot is empty, or the target's name
    and a button that empties it. The assignments live in the processor; the panel shows what its
    events say (117 assigned, 118 removed, 8 to 11 names) and asks for changes with events.
    Slots and parameters outside the processor's ranges arriving by event are treated as empty.
*/
class MacrosControl : public AudioControl, public juce::TextEditor::Listener
{
public:
    static constexpr int numMacros = 4;
    static constexpr int rowsPerMacro = 8;
    static constexpr int numSlots = numMacros * rowsPerMacro;

    MacrosControl (AudioEditorBase* editor, const juce::String& helpText);
    ~MacrosControl() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void handleEvent (const Event&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    juce::String getMacroName (int macro) const { return macroNames[(size_t) macro]; }
    ModalTextEditor& getNameEditor (int macro) const { return *nameEditors[(size_t) macro]; }
    MacroDragger& getDragger (int slot) const { return *draggers[(size_t) slot]; }
    ButtonControl& getRemoveButton (int slot) const { return *removeButtons[(size_t) slot]; }
    ParamDisplay& getAmountDisplay (int slot) const { return *amountDisplays[(size_t) slot]; }
    juce::String getTargetText (int slot) const;

private:
    void showAssigned (int slot, int parameterIndex);
    void showEmpty (int slot);

    std::array<std::unique_ptr<ModalTextEditor>, numMacros> nameEditors;
    std::array<juce::String, numMacros> macroNames;
    juce::Image background;
    std::array<std::unique_ptr<MacroDragger>, numSlots> draggers;
    std::array<std::unique_ptr<ButtonControl>, numSlots> removeButtons;
    std::array<std::unique_ptr<Label>, numSlots> targetLabels;
    // Made by the editor's factory, on this panel; deleted with it.
    std::array<ParamDisplay*, numSlots> amountDisplays {};
    const int columnWidth = 192;
    const int rowHeight = 20;
};
} // namespace vn
