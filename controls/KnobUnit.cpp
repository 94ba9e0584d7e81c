/*
 * Joins a knob, a caption and a value text into one unit for a single parameter. The constructor
 * creates and places the three children, setValue passes a value to the knob and the text, and
 * enablementChanged recolours the texts. The unit listens to its children's mouse events as well
 * as its own.
 */
#include "controls/KnobUnit.h"

#include "controls/Knob.h"
#include "controls/Label.h"
#include "controls/Palette.h"
#include "controls/ParamDisplay.h"
#include "core/Resources.h"

namespace vn
{
namespace
{
// The help text stays empty because the unit shows it.
Knob* makeKnob (AudioEditorBase* editor, int parameterIndex, bool alt, float defaultValue)
{
    const auto strip = resources::find (alt ? "knob-alt.png" : "knob.png");
    const auto disabled = resources::find (alt ? "knob-alt-disabled.png" : "knob-disabled.png");
    return new Knob (editor, parameterIndex, strip.data, static_cast<int> (strip.size), disabled.data,
                     static_cast<int> (disabled.size), {}, defaultValue);
}
} // namespace

KnobUnit::KnobUnit (AudioEditorBase* editorBase, int parameterIndex, const juce::String& captionText,
                    ValueFormatter formatter, bool altKnobImage, const juce::String& helpText, float defaultValue,
                    bool acceptsMacroDrop)
    : AudioControl (editorBase, parameterIndex, helpText, acceptsMacroDrop, true),
      knob (makeKnob (editorBase, parameterIndex, altKnobImage, defaultValue)),
      caption (new Label (1, captionText)),
      display (new ParamDisplay (editorBase, parameterIndex, {}, defaultValue, false, false))
{
    setSize (width, height);

    knob->setTopLeftPosition (6, 0);
    addAndMakeVisible (knob);
    // Without this, presses on the knob would reach only the knob and not the unit around it.
    knob->addMouseListener (this, true);

    // A pixel wider than the unit on each side, still centred under the knob: the built-in face
    // sets "Crossfade" a little wider than 47 pixels.
    caption->setJustificationType (juce::Justification (20));
    // The rows meet without gaps: the knob's 36 pixels, the caption from 36 to 47, the value text
    // from 47 to 57.
    caption->setBounds (-1, 36, width + 2, 11);
    addAndMakeVisible (caption);
    caption->addMouseListener (this, false);

    display->setFormatter (formatter);
    display->setDisplayBounds (0, 47, width, 10);
    addAndMakeVisible (display);
    display->addMouseListener (this, true);

    // Sets the first colours, so it must follow the creation of caption and display.
    enablementChanged();
}

KnobUnit::~KnobUnit()
{
    // The three pointers are raw and owned as children; deleting one elsewhere must also clear its
    // use here.
    deleteAllChildren();
}

void KnobUnit::setValue (float value)
{
    knob->setValue (value);
    display->setValue (value);
}

// JUCE passes a parent's enablement change on to its children, so the knob repaints itself.
void KnobUnit::enablementChanged()
{
    const bool enabled = isEnabled();
    caption->setColour (juce::Label::textColourId, enabled ? brightTextColour : dimTextColour);
    display->setColours (enabled ? textColour : disabledTextColour, enabled ? highlightTextColour : dimAccentColour);
}
} // namespace vn
