#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vn
{
// A focus order without entries: passing the focus on from a field never lands on a sibling.
class EmptyKeyboardFocusTraverser : public juce::ComponentTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    juce::Component* getNextComponent (juce::Component*) override { return nullptr; }
    juce::Component* getPreviousComponent (juce::Component*) override { return nullptr; }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return {}; }
};

/*  An inline text field that listens to itself: it remembers its text when it gains the focus,
    restores that text when it is left empty and may not be, and passes the focus on with
    Return and Escape. Owners commit the text by listening to it.
*/
class ModalTextEditorBase : public juce::TextEditor, public juce::TextEditor::Listener
{
public:
    explicit ModalTextEditorBase (bool allowEmpty);
    ~ModalTextEditorBase() override;

    // The text without white space at either end.
    juce::String getText() const;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

protected:
    void passFocusOn();

    const bool allowEmpty;
    juce::String savedText;
};

/*  The inline field of the browser rows, the macro names, the search texts and the profile:
    while it has the keyboard focus it lifts itself out of the window into a small window of its
    own at the same place (so it gets the keys the host would take), and goes back on focus loss.
    Under hosts whose executable name contains "SONAR" or "BitBridge" it stays in place.
*/
class ModalTextEditor : public ModalTextEditorBase
{
public:
    ModalTextEditor (juce::Component* owner, bool allowEmpty);
    ~ModalTextEditor() override;

    // As juce::Component::setColour; also remembers the text colour (shown while not editing)
    // and the highlight colour (the text colour while editing).
    void setColour (int colourId, juce::Colour colour);

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    bool staysInPlace() const noexcept { return stayInPlace; }

    // True for a host executable name under which fields never leave the window.
    static bool hostKeepsFieldsInPlace (const juce::String& executableName);

private:
    void returnToParent();

    juce::Colour normalTextColour { 0xff000000 };
    juce::Colour editingTextColour { 0xff000078 };
    juce::Component::SafePointer<juce::Component> savedParent;
    juce::Rectangle<int> savedBounds;
    bool stayInPlace = false;
};
} // namespace vn
