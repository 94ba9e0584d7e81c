#pragma once

#include "controls/AudioControl.h"

namespace vn
{
// Picks a step of a stepped parameter by where the pointer is released (or dragged): steps run
// top to bottom over the image height. Its image holds one frame per step side by side.
class HorizontalSwitch : public AudioControl
{
public:
    HorizontalSwitch (AudioEditorBase* editor, int parameterIndex, int steps, const void* png, int pngSize,
                      const juce::String& helpText);

    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void setIntValue (int step) override;

    int getCurrentStep() const noexcept { return currentStep; }
    int getFrameSize() const noexcept { return frameSize; }

private:
    juce::Image image;
    int steps;
    int currentStep = 0;
    int frameSize;
};
} // namespace vn
