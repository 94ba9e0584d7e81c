#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vn::images
{
// One built-in picture: its resource name, its size and how many frames it holds.
struct ImageRecipe
{
    const char* name;
    int width;
    int height;
    int frames;
    bool sideBySide;
    std::function<void (juce::Graphics&, const juce::Rectangle<int>& frame, int index)> paintFrame;
};

// Every picture the controls and pages use, in one visual style, with text in the two faces
// (boldData: the bold face's font file). Exits when the bold face lacks a toolbar sign.
std::vector<ImageRecipe> allImages (juce::Typeface::Ptr face, juce::Typeface::Ptr boldFace, const juce::MemoryBlock& boldData);

// The preset browser's pictures, appended to the list.
void addBrowserImages (std::vector<ImageRecipe>& recipes);

// Draws every frame of the recipe into a new ARGB image.
juce::Image render (const ImageRecipe& recipe);
} // namespace vn::images
