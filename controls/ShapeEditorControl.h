#pragma once

#include "controls/AudioControl.h"
#include "controls/WaveComponent.h"

namespace vn
{
// A parameter-bound control that owns shape editors: their point edits become gestures through
// the control's editor and their texts go out through the control's poster.
class ShapeEditorControl : public AudioControl, protected ShapeEditOwner
{
public:
    using AudioControl::AudioControl;

protected:
    // The owner the control's shape editors are built with.
    ShapeEditOwner& shapeOwner() noexcept { return *this; }

    void sendPointParameter (int parameterIndex, float value) override;
    void postShapeText (int eventId, const juce::String& text) override;
};
} // namespace vn
