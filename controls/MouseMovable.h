#pragma once

#include "controls/AudioControl.h"

#include <functional>
#include <memory>
#include <vector>

namespace vn
{
class Mouse;

/*  The editing of knobs and value texts: press and drag up or down (0.005 per pixel, 0.00025
    with shift or with both buttons down), the wheel, ctrl-click for the default. While dragging
    the pointer is hidden and put back at the press point after every move, so each move counts
    from there. Edits go to the own parameter, then the linked ones (and with alt the alt-linked
    ones); the shown value only changes when the editor delivers it (setValue).
*/
class MouseMovable : public AudioControl
{
public:
    static constexpr float coarseFactor = 0.005f;
    static constexpr float fineFactor = 0.00025f;

    MouseMovable (AudioEditorBase* editor, int parameterIndex, const juce::String& helpText, float defaultValue,
                  bool acceptsMacroDrop, bool midiLearnable);
    ~MouseMovable() override;

    void addLinkedParameter (int parameterIndex);
    void addAltLinkedParameter (int parameterIndex);
    const std::vector<int>& getLinkedParameters() const noexcept { return linkList; }
    const std::vector<int>& getAltLinkedParameters() const noexcept { return altLinkList; }

    // Clamps to 0..1 and sends to the own parameter, the linked ones and, when asked, the alt-linked ones.
    void sendValue (float value, bool includeAltLinks);

    void setValue (float value) override;
    float getValue() const noexcept { return currentValue; }
    float getDefaultValue() const noexcept { return defaultValue; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    Mouse& getMouse() noexcept { return *mouse; }

    // Where the pointer is put back while dragging; JUCE's desktop by default (tests record it).
    using PointerMover = std::function<void (juce::Point<int>)>;
    static void setPointerMover (PointerMover mover);

protected:
    float defaultValue;
    float currentValue = -1.0f;

private:
    void movePointerToPress();

    std::vector<int> linkList;
    std::vector<int> altLinkList;
    int pressX = 0;
    int pressY = 0;
    std::unique_ptr<Mouse> mouse;
};
} // namespace vn
