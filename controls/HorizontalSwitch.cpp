/*
 * Turns the pointer's height over the image into a ratio for the parameter, for drags and releases
 * alike. The mouse code leaves currentStep alone; only setIntValue changes it and repaints.
 */
#include "controls/HorizontalSwitch.h"

namespace vn
{
HorizontalSwitch::HorizontalSwitch (AudioEditorBase* editorBase, int parameterIndex, int stepCount, const void* png,
                                    int pngSize, const juce::String& helpText)
    : AudioControl (editorBase, parameterIndex, helpText, false, true),
      image (juce::ImageCache::getFromMemory (png, pngSize)),
      steps (juce::jmax (1, stepCount)),
      frameSize (image.getWidth() / steps)
{
    setSize (frameSize, image.getHeight());
}

void HorizontalSwitch::mouseDrag (const juce::MouseEvent& event)
{
    mouseUp (event);
}

void HorizontalSwitch::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).getPosition();
    if (position.x >= frameSize - 2 || position.y >= getHeight())
        return;
    // The processor quantises the ratio itself.
    const float r = juce::jlimit (0.0f, 1.0f, static_cast<float> (position.y) / static_cast<float> (image.getHeight()));
    // With 4 steps, r = 0.5 gives step 2. The small addend keeps a ratio a hair under a boundary
    // from falling into the step before, but can lift r near 1 to steps, which is one too many.
    int step = static_cast<int> ((r + 0.00001f) * static_cast<float> (steps));
    if (step == steps)
        --step;
    // Moves within the shown step open no gesture.
    if (step == currentStep)
        return;
    beginParameterChangeGesture();
    setParameterNotifyingHost (r);
    endParameterChangeGesture();
}

void HorizontalSwitch::paint (juce::Graphics& g)
{
    g.drawImage (image, 0, 0, frameSize, image.getHeight(), currentStep * frameSize, 0, frameSize, image.getHeight());
}

void HorizontalSwitch::setIntValue (int step)
{
    if (step == currentStep)
        return;
    currentStep = step;
    repaint();
}
} // namespace vn
