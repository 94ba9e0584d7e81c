#pragma once

#include "controls/MouseMovable.h"

namespace vn
{
// A knob drawn as one 36-pixel frame of a vertical strip (121 frames for the built-in ones):
// value v shows frame int((frames - 1) * v). While disabled it draws from its disabled strip.
class Knob : public MouseMovable
{
public:
    static constexpr int frameHeight = 36;

    Knob (AudioEditorBase* editor, int parameterIndex, const void* stripPng, int stripSize, const void* disabledPng,
          int disabledSize, const juce::String& helpText, float defaultValue);

    void setValue (float value) override;
    void paint (juce::Graphics& g) override;
    void enablementChanged() override;

    int getFrameCount() const noexcept { return frameCount; }
    int getFrameIndex() const noexcept { return frameOffset / frameHeight; }

private:
    juce::Image image;
    juce::Image disabledImage;
    int frameCount;
    int frameOffset = 0;
};
} // namespace vn
