#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/Resources.h"

namespace vn::test
{
// JUCE's GUI services, set up for the whole test program by linking this file; call it in a
// fixture to make that link.
void useJuceGui();

// A built-in resource as its image (null image when missing).
juce::Image builtInImage (const char* name);

// MD5 of the image's pixels as ARGB bytes, row by row: independent of how the PNG was compressed.
juce::String pixelHash (const juce::Image& image);

// The component painted alone, with its children, into an ARGB image of its size over `background`.
juce::Image snapshot (juce::Component& component, juce::Colour background = juce::Colour (0xff161616));

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio (juce::Colour a, juce::Colour b);

// Difference of two images of the same size: the number of pixels whose channels differ by more
// than `tolerance`; images of different sizes count every pixel of the larger.
int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance);

// Compares against tests/data/<name>; writes the actual image next to the build's test outputs
// (and, with POLYRA_UPDATE_SNAPSHOTS=1 set, over the reference) when they differ.
bool matchesReferenceImage (const juce::Image& actual, const juce::String& name, int tolerance, juce::String& message);
} // namespace vn::test
