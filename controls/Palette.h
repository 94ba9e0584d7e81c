#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the editor's one look: light grey text on a dark background, an orange accent.
namespace vn
{
inline const juce::Colour accentColour { 0xffec7811 };       // MIDI-learn and macro-drop overlays, highlights
inline const juce::Colour accentFillColour { 0xcce46c00 };   // highlighted popup-menu item
inline const juce::Colour accentShadeColour { 0xd9c96004 };  // cells of a cell group
inline const juce::Colour brightTextColour { 0xffe6e6e6 };   // knob captions, combo-box text, dialog titles
inline const juce::Colour dimTextColour { 0xff505050 };      // the same while disabled
inline const juce::Colour textColour { 0xffd2d2d2 };         // value displays, popup items, dialog texts
inline const juce::Colour disabledTextColour { 0xff505050 }; // value displays while disabled
inline const juce::Colour dimAccentColour { 0xff9f632b };    // popup section headers; disabled display hover
inline const juce::Colour highlightTextColour { accentColour }; // a value display under the pointer
} // namespace vn
