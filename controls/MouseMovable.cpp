/*
 * Turns mouse moves into parameter edits relative to currentValue. sendValue does not change
 * currentValue; the editor does so through setValue, and the next move or wheel step adds to what
 * was delivered. A press opens the change gesture and the release closes it.
 */
#include "controls/MouseMovable.h"

#include "core/Mouse.h"

namespace vn
{
namespace
{
MouseMovable::PointerMover& pointerMover()
{
    // One mover shared by all controls, created on first use; while it is empty, JUCE's desktop
    // moves the pointer.
    static MouseMovable::PointerMover mover;
    return mover;
}
} // namespace

MouseMovable::MouseMovable (AudioEditorBase* editorBase, int parameterIndex, const juce::String& helpText,
                            float defaultValueToUse, bool acceptsMacroDrop, bool midiLearnable)
    : AudioControl (editorBase, parameterIndex, helpText, acceptsMacroDrop, midiLearnable),
      defaultValue (defaultValueToUse),
      mouse (std::make_unique<Mouse> (*this))
{
}

// Defined here because deleting through the unique_ptr needs the full Mouse type, which the header
// only declares.
MouseMovable::~MouseMovable() = default;

void MouseMovable::setPointerMover (PointerMover mover)
{
    pointerMover() = std::move (mover);
}

void MouseMovable::addLinkedParameter (int index)
{
    // sendValue already sends to the own parameter, so linking it would send the value twice.
    if (index != getParameterIndex())
        linkList.push_back (index);
}

void MouseMovable::addAltLinkedParameter (int index)
{
    if (index != getParameterIndex())
        altLinkList.push_back (index);
}

void MouseMovable::sendValue (float value, bool includeAltLinks)
{
    value = juce::jlimit (0.0f, 1.0f, value);
    setParameterNotifyingHost (value);
    for (int index : linkList)
        setParameterNotifyingHost (index, value);
    if (includeAltLinks)
        for (int index : altLinkList)
            setParameterNotifyingHost (index, value);
}

void MouseMovable::setValue (float value)
{
    currentValue = value;
}

void MouseMovable::mouseDown (const juce::MouseEvent& event)
{
    // The gesture opens before the ctrl-click edit, so that edit falls inside it too.
    beginParameterChangeGesture();
    mouse->hideCursor();
    if (event.mods.isCtrlDown())
        sendValue (defaultValue, event.mods.isAltDown());
    const auto press = juce::Desktop::getMousePosition();
    pressX = press.x;
    pressY = press.y;
    handleMidiLearnClick();
}

void MouseMovable::mouseDrag (const juce::MouseEvent& event)
{
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (! mods.isLeftButtonDown() && ! mods.isRightButtonDown())
        return;
    mouse->hideCursor();
    const int dy = event.getMouseDownScreenY() - event.getScreenY();
    // Putting the pointer back can itself cause a move event; its distance is 0, so it ends here
    // and sends nothing.
    if (dy == 0)
        return;
    movePointerToPress();
    const bool fine = mods.isShiftDown() || (mods.isLeftButtonDown() && mods.isRightButtonDown());
    // Screen y grows downwards, so dy is positive for an upward move: 10 pixels up add 0.05, or
    // 0.0025 when fine.
    sendValue (currentValue + static_cast<float> (dy) * (fine ? fineFactor : coarseFactor), mods.isAltDown());
}

void MouseMovable::mouseUp (const juce::MouseEvent&)
{
    // The pointer goes back before the cursor is shown, so it reappears at the press point.
    movePointerToPress();
    mouse->restoreCursor();
    endParameterChangeGesture();
}

void MouseMovable::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    float delta;
    // Per unit of deltaY, ctrl gives 0.125, shift 0.00125 and neither 0.025. Ctrl wins when both
    // are held.
    if (event.mods.isCtrlDown())
        delta = wheel.deltaY * coarseFactor * 25.0f;
    else if (event.mods.isShiftDown())
        delta = wheel.deltaY * fineFactor * 5.0f;
    else
        delta = wheel.deltaY * coarseFactor * 5.0f;
    sendValue (currentValue + delta, event.mods.isAltDown());
}

void MouseMovable::movePointerToPress()
{
    const juce::Point<int> press (pressX, pressY);
    if (pointerMover())
        pointerMover() (press);
    else
        juce::Desktop::setMousePosition (press);
}
} // namespace vn
