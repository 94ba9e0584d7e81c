/*
 * Shows the macro panel: a column per macro with an editable name and rows that hold a drag handle
 * or a remove button, a target label and an amount. A slot is rowsPerMacro * macro + row and
 * indexes the per-row arrays. After construction the rows follow events: handleEvent checks the
 * slot and then calls showAssigned or showEmpty. Names travel both ways, in through handleEvent
 * and out through textEditorFocusLost, with macroNames holding the last known one.
 */
#include "controls/MacrosControl.h"

#include "controls/AudioEditorBase.h"
#include "controls/BuiltInImage.h"
#include "controls/DialogFrame.h"
#include "controls/Font.h"
#include "controls/Label.h"
#include "controls/MacroDragger.h"
#include "controls/MacroTargetName.h"
#include "controls/ModalTextEditor.h"
#include "controls/ButtonControl.h"
#include "controls/ParamDisplay.h"
#include "controls/ValueFormatters.h"
#include "controls/Palette.h"
#include "core/AudioProcessorBase.h"
#include "core/EventIds.h"

namespace vn
{
namespace
{
// Shared by the controls and the dividing lines, so both move together when the 110-pixel left
// margin or the column width changes.
int columnX (int macro, int columnWidth) { return 110 + columnWidth * macro; }
} // namespace

MacrosControl::MacrosControl (AudioEditorBase* owner, const juce::String& helpText)
    : AudioControl (owner, -1, helpText, false, false), background (builtInImage ("macro-panel.png"))
{
    for (int m = 0; m < numMacros; ++m)
    {
        const int x0 = columnX (m, columnWidth);
        // Matches the text put in the field below, so leaving an untouched field posts no name
        // event.
        macroNames[(size_t) m] = "None";

        auto name = std::make_unique<ModalTextEditor> (this, false);
        name->setBounds (x0 + 13, 12, 70, 17);
        name->setFont (Font (2, 0));
        name->setColour (juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        name->setColour (juce::TextEditor::textColourId, juce::Colour (0xffd2d2d2));
        name->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffec7811));
        name->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffec7811));
        name->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        name->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        name->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
        name->setInputRestrictions (8, allowedNameCharacters);
        name->setText ("None", false);
        name->addListener (this);
        addAndMakeVisible (*name);
        // JUCE does not own components added by reference; the arrays keep them alive as long as
        // the panel.
        nameEditors[(size_t) m] = std::move (name);

        for (int r = 0; r < rowsPerMacro; ++r)
        {
            const int y = rowHeight * r;
            // Row 1 of macro 1 is slot rowsPerMacro + 1. The dragger, the button and handleEvent
            // all rely on this numbering.
            const int slot = rowsPerMacro * m + r;

            auto dragger = std::make_unique<MacroDragger> (owner, slot, "Drag to a knob or to a cell in the modulation matrix.");
            dragger->setTopLeftPosition (x0 + 15, y + 32);
            addAndMakeVisible (*dragger);
            draggers[(size_t) slot] = std::move (dragger);

            auto remove = makeBuiltInButtonControl (owner, "cross-button.png", eventids::macroTargetRemoved, slot,
                                                    "Click to remove this macro assignment.");
            // Lies 3 pixels right of and below the dragger's corner, so the two overlap and only
            // one may be visible at a time.
            remove->setTopLeftPosition (x0 + 18, y + 35);
            // Added hidden, because a row starts without a target and shows its dragger.
            addChildComponent (*remove);
            removeButtons[(size_t) slot] = std::move (remove);

            auto label = std::make_unique<Label> (1, "None");
            label->setBounds (x0 + 35, y + 34, 118, 12);
            label->setColour (juce::Label::textColourId, juce::Colour (0xffd2d2d2));
            label->addMouseListener (this, true);
            addAndMakeVisible (*label);
            targetLabels[(size_t) slot] = std::move (label);

            // The display comes back as a raw pointer that this panel has to delete in its
            // destructor.
            amountDisplays[(size_t) slot] = owner->addParamDisplay (owner->getOwner().ports->macros[m].factor[r], x0 + 155,
                                                                    y + 30, 30, formatBipolar,
                                                                    "Set the amount to multiply the macro by.", 0.5f,
                                                                    this, false);
        }
    }
    setSize (975, 216);

    // The name events have consecutive ids, one per macro; handleEvent gets the macro back by
    // subtracting the first id.
    for (int m = 0; m < numMacros; ++m)
        registerForEvent (stringEventType, eventids::macroNameChanged + m);
    registerForEvent (intEventType, eventids::macroTargetAssigned);
    registerForEvent (intEventType, eventids::macroTargetRemoved);
    registerForEvent (actionEventType, eventids::hideMacroPanel);
    for (int id = eventids::showWavePageFirst; id <= eventids::showWavePageLast; ++id)
        registerForEvent (actionEventType, id);
}

MacrosControl::~MacrosControl()
{
    // These are raw pointers, unlike the other arrays. A deleted JUCE component takes itself off
    // its parent, so no removal is needed first.
    for (auto* display : amountDisplays)
        delete display;
    // The labels and name fields are members and still exist here; they are destroyed after this
    // body, by then without a pointer to the panel.
    for (auto& label : targetLabels)
        label->removeMouseListener (this);
    for (auto& name : nameEditors)
        name->removeListener (this);
}

// Gives the text as shown, so a long parameter name comes back shortened and an empty slot as
// "None". The slot is not checked.
juce::String MacrosControl::getTargetText (int slot) const
{
    return targetLabels[(size_t) slot]->getText();
}

void MacrosControl::paint (juce::Graphics& g)
{
    g.drawImageAt (background, 0, 0);
}

// Runs after the children are painted, so the lines lie on top of them. Counting from 1 draws
// lines between the columns and none before the first.
void MacrosControl::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff505050).withAlpha (0.8f));
    for (int i = 1; i < numMacros; ++i)
    {
        const float x = (float) columnX (i, columnWidth);
        g.drawLine (x, 6.0f, x, (float) (getHeight() - 20));
    }
}

// Expects a slot and a parameter index already checked by handleEvent, since both are used as they
// are.
void MacrosControl::showAssigned (int slot, int parameterIndex)
{
    const auto name = editor->getOwner().getParameterName (parameterIndex);
    targetLabels[(size_t) slot]->setText (shortenMacroTargetName (name), juce::dontSendNotification);
    removeButtons[(size_t) slot]->setVisible (true);
    draggers[(size_t) slot]->setVisible (false);
}

// Undoes showAssigned, and also serves an assignment whose parameter is out of range.
void MacrosControl::showEmpty (int slot)
{
    targetLabels[(size_t) slot]->setText ("None", juce::dontSendNotification);
    removeButtons[(size_t) slot]->setVisible (false);
    draggers[(size_t) slot]->setVisible (true);
}

void MacrosControl::handleEvent (const Event& event)
{
    if (event.type == stringEventType)
    {
        // The id macroNameChanged + 2 gives macro 2; string events outside the range of macros are
        // dropped.
        const int m = event.id - eventids::macroNameChanged;
        if (m < 0 || m >= numMacros)
            return;
        // Stored together with the field's text, so a later focus loss finds no difference and
        // does not post the name again.
        macroNames[(size_t) m] = static_cast<const StringEvent&> (event).text;
        nameEditors[(size_t) m]->setText (macroNames[(size_t) m], true);
    }
    else if (event.type == intEventType)
    {
        const auto& e = static_cast<const IntEvent&> (event);
        // The slot and the parameter come from the program record, which a downloaded preset
        // fills: out of range, the slot is ignored and the parameter shows as no target.
        if (e.value < 0 || e.value >= numSlots)
            return;
        // A removal event counts as not assigned whatever value2 holds, so both event kinds can
        // share this path.
        const bool assigned = e.id == eventids::macroTargetAssigned && e.value2 >= 0
                              && e.value2 < editor->getOwner().getNumParameters();
        if (assigned)
            showAssigned (e.value, e.value2);
        else
            showEmpty (e.value);
    }
    else if (event.type == actionEventType)
    {
        // When a wave page is shown, a visible panel posts the hide event instead of hiding at
        // once, so other listeners for that event hear of it too; the panel then hides on
        // receiving it. A hidden panel posts nothing.
        if (event.id == eventids::hideMacroPanel)
            setVisible (false);
        else if (event.id >= eventids::showWavePageFirst && event.id <= eventids::showWavePageLast && isVisible())
            postActionEvent (eventids::hideMacroPanel);
    }
}

void MacrosControl::textEditorFocusLost (juce::TextEditor& field)
{
    for (int m = 0; m < numMacros; ++m)
    {
        // The callback names only the field, so its macro is found by comparing addresses.
        if (nameEditors[(size_t) m].get() != &field)
            continue;
        const juce::String name = nameEditors[(size_t) m]->getText();
        if (name != macroNames[(size_t) m])
        {
            // Stored before posting: this panel is registered for the same event, and when it
            // arrives the stored name already agrees.
            macroNames[(size_t) m] = name;
            postStringEvent (eventids::macroNameChanged + m, name);
        }
    }
}
} // namespace vn
