#pragma once

#include "controls/Control.h"

namespace vn
{
class AudioEditorBase;
class ButtonControl;
class Label;
class Layout;
class Menu;
class ModalTextEditor;
class Preset;
class PresetListener;
class Rating;

/*  One row of the browser page (622 x 24): a preset's name and author, its tag, its ratings,
    its approval badge and its place in a family tree. The row changes nothing itself: every user
    action goes to the window as preset listener; it also writes the change into the record it
    shows, so that the row looks right at once, and asks for one page re-read when the mouse
    leaves a row that was changed. A double click loads the preset.

    The record belongs to the preset manager's page; the refresh hands each row the one it shows
    (null: the row is empty and hidden). Message thread only.
*/
class PresetLine : public Control,
                   public juce::ComboBox::Listener,
                   public juce::Button::Listener,
                   public juce::TextEditor::Listener
{
public:
    static constexpr int rowX = 14;
    static constexpr int rowWidth = 622;
    static constexpr int rowHeight = 24;

    // editor: the window (also its preset listener); textFocusOwner: where the name field sends
    // the keyboard focus once it is done.
    PresetLine (AudioEditorBase* editor, juce::Component* textFocusOwner, int y, const juce::String& helpText);
    ~PresetLine() override;

    // parentName/parentAuthor: the parent's record when the library holds it, else empty;
    // childCount: the presets based on this one that are not hidden.
    void setPreset (Preset* preset, const juce::String& parentName, const juce::String& parentAuthor, int childCount);
    void setSelectedHash (const juce::String& hash);
    void setFamilyTreeHash (const juce::String& hash);
    void setModeratorMode (bool on) { moderatorMode = on; }

    // The user's changes: written into the record, told to the listener, remembered for the re-read.
    void setUserRating (int stars);
    void setPrivate (bool isPrivate);
    void deletePreset();
    void updateTagLabel();

    Preset* getPreset() const noexcept { return preset; }
    bool isHovered() const noexcept { return hovered; }
    bool hasChanges() const noexcept { return ratingChanged || tagChanged || privateChanged || nameChanged; }
    const juce::String& getSelectedHash() const noexcept { return selectedHash; }
    const juce::String& getFamilyTreeHash() const noexcept { return familyTreeHash; }
    Menu& getTagMenu() const noexcept { return *tagMenu; }
    Label& getTagLabel() const noexcept { return *tagLabel; }
    Rating& getRating() const noexcept { return *rating; }
    ModalTextEditor& getNameEditor() const noexcept { return *nameEditor; }
    ButtonControl& getFamilyTreeButton() const noexcept { return *familyTreeButton; }
    ButtonControl& getPrivateSwitch() const noexcept { return *privateSwitch; }
    ButtonControl& getDeleteButton() const noexcept { return *deleteButton; }

    // The family-tree button's help text for the given parent and child count.
    static juce::String familyTreeHelpText (const juce::String& parentName, const juce::String& parentAuthor, int childCount);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void handleEvent (const Event& event) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor& editor) override;

private:
    void showModeratorMenu();
    // The pointer at that place is over the row or one of its children.
    bool pointerInside (juce::Point<float> screenPosition) const;

    AudioEditorBase* editor;
    Preset* preset = nullptr;
    PresetListener* listener;
    Layout* layout;
    Menu* tagMenu = nullptr;
    Rating* rating = nullptr;
    ModalTextEditor* nameEditor = nullptr;
    ButtonControl* familyTreeButton = nullptr;
    juce::Image ancestorMarker, childMarker, verifiedBadge;
    ButtonControl* privateSwitch = nullptr;
    ButtonControl* deleteButton = nullptr;
    bool ratingChanged = false, tagChanged = false, privateChanged = false, nameChanged = false;
    juce::String selectedHash;
    juce::String familyTreeHash;
    bool hovered = false;
    Label* tagLabel = nullptr;
    bool moderatorMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLine)
};
} // namespace vn
