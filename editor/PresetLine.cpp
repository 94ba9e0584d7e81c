/*
 * Shows one preset record through child controls at fixed places and turns the user's actions on
 * them back into changes of that record. setPreset fills the children and decides which are
 * visible. The handlers for rating, tag, name and privacy run the other way: they write the
 * record, call the listener with its hash and raise a change flag, and mouseExit turns the raised
 * flags into one refresh. The loaded preset's hash arrives as an event and, like the family tree's
 * hash, is compared with the record's own when the row is painted.
 */
#include "editor/PresetLine.h"

#include "controls/AudioEditorBase.h"
#include "controls/BuiltInImage.h"
#include "controls/Button.h"
#include "controls/ButtonControl.h"
#include "controls/DialogFrame.h"
#include "controls/Font.h"
#include "controls/Label.h"
#include "controls/Layout.h"
#include "controls/Menu.h"
#include "controls/ModalTextEditor.h"
#include "controls/Palette.h"
#include "core/Event.h"
#include "core/EventIds.h"
#include "core/Resources.h"
#include "editor/Rating.h"
#include "presets/Preset.h"
#include "presets/PresetListener.h"

namespace vn
{
namespace
{
constexpr int nameMaxLength = 50;
constexpr int nameWidthLimit = 163;

const char* const privateHelpText =
    "Set this preset to private or shared.\n\n- One person: Private.\n- Two people: Shared. Your preset will be "
    "uploaded the next time you press \"Sync presets\".";

ButtonControl* makeRowButton (ControlEditor* owner, const char* resourceName, const juce::String& helpText, int frames,
                              bool toggles)
{
    const auto png = resources::find (resourceName);
    return new ButtonControl (owner, png.data, static_cast<int> (png.size), 0, 0, helpText, frames, toggles, 0, 0, -1);
}

// One line at full width: a minimum scale of 1.0 forbids squeezing, so text that is too long ends
// in an ellipsis.
void drawFitted (juce::Graphics& g, const juce::String& text, int x, int width)
{
    g.drawFittedText (text, x, 5, width, 13, juce::Justification::centredLeft, 1, 1.0f);
}
} // namespace

// The listener is null when the window is null or is no PresetListener, so it is tested before it
// is called. The children are raw pointers that the destructor deletes.
PresetLine::PresetLine (AudioEditorBase* ownerEditor, juce::Component* textFocusOwner, int y, const juce::String& helpText)
    : Control (ownerEditor, helpText),
      editor (ownerEditor),
      listener (dynamic_cast<PresetListener*> (ownerEditor)),
      layout (ownerEditor != nullptr ? &ownerEditor->getLayout() : nullptr)
{
    setBounds (rowX, y, rowWidth, rowHeight);

    const auto menuPng = resources::find ("menu-tag.png");
    tagMenu = new Menu (menuPng.data, static_cast<int> (menuPng.size), 2);
    tagMenu->setLookAndFeel (layout);
    tagMenu->setTopLeftPosition (320, 3);
    tagMenu->addItemInOrder ("Untagged");
    tagMenu->addSeparator();
    for (const auto* name : { "Bass", "Lead", "Keys", "Synth", "Pad", "FX", "Drums" })
        tagMenu->addItemInOrder (name);
    tagMenu->addSeparator();
    for (const auto* name : { "Bassline", "Synthline", "Drumloop" })
        tagMenu->addItemInOrder (name);
    // Ids are tag numbers plus one, because a combo box reads id 0 as no selection: id 1 is tag 0,
    // Untagged.
    tagMenu->setSelectedId (1, juce::dontSendNotification);
    tagMenu->addListener (this);
    addChildComponent (tagMenu);
    // The menu covers part of the row and takes the mouse events there, so the row listens to it
    // and its children: leaving the row straight from the menu must still reach mouseExit.
    tagMenu->addMouseListener (this, true);

    tagLabel = new Label (1, "");
    tagLabel->setBounds (326, 4, 60, 13);
    tagLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (tagLabel);

    rating = new Rating (ownerEditor, this, {});
    rating->setTopLeftPosition (426, 5);
    addAndMakeVisible (rating);
    rating->addMouseListener (this, false);

    nameEditor = new ModalTextEditor (textFocusOwner, false);
    nameEditor->setBounds (35, 4, 180, 15);
    nameEditor->setFont (Font (1, 0));
    nameEditor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x80000000));
    nameEditor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    nameEditor->setColour (juce::TextEditor::textColourId, brightTextColour);
    nameEditor->setColour (juce::TextEditor::highlightColourId, accentColour);
    nameEditor->setColour (juce::CaretComponent::caretColourId, accentColour);
    nameEditor->setInputRestrictions (nameMaxLength, allowedNameCharacters);
    nameEditor->addListener (this);
    addChildComponent (nameEditor);

    familyTreeButton = makeRowButton (ownerEditor, "button-family-tree.png", {}, 2, true);
    familyTreeButton->setTopLeftPosition (7, 4);
    addChildComponent (familyTreeButton);

    ancestorMarker = builtInImage ("marker-ancestor.png");
    childMarker = builtInImage ("marker-child.png");
    verifiedBadge = builtInImage ("badge-verified.png");

    privateSwitch = makeRowButton (ownerEditor, "switch-private.png", privateHelpText, 4, true);
    privateSwitch->setTopLeftPosition (573, 5);
    addChildComponent (privateSwitch);

    deleteButton = makeRowButton (ownerEditor, "button-delete.png", "Delete this preset.", 3, false);
    deleteButton->setTopLeftPosition (593, 5);
    addChildComponent (deleteButton);

    for (auto* button : { familyTreeButton, privateSwitch, deleteButton })
        button->addButtonListener (this);

    setVisible (false);
    registerForEvent (stringEventType, eventids::presetLoaded);
}

PresetLine::~PresetLine()
{
    // The menu uses the window's layout as look and feel without owning it, so the tie is cut
    // before the menu goes.
    tagMenu->setLookAndFeel (nullptr);
    deleteAllChildren();
}

// Parent "Deep" by "Ann" with one child gives "Based on: Deep by Ann", "Basis for: 1 preset", a
// blank line and the click hint. Without a parent name the first line is dropped.
juce::String PresetLine::familyTreeHelpText (const juce::String& parentName, const juce::String& parentAuthor, int childCount)
{
    juce::String text;
    if (parentName.isNotEmpty())
        text << "Based on: " << parentName << " by " << parentAuthor << "\n";
    text << "Basis for: " << (childCount == 1 ? juce::String ("1 preset\n\n") : juce::String (childCount) + " presets\n\n");
    return text + "Click the button to show the family tree.";
}

void PresetLine::setPreset (Preset* shown, const juce::String& parentName, const juce::String& parentAuthor, int childCount)
{
    preset = shown;
    // Only the row is hidden; the children keep the last record's values, so code that reads them
    // must test the preset first.
    if (preset == nullptr)
    {
        setVisible (false);
        return;
    }
    updateTagLabel();

    if (parentName.isEmpty() && childCount < 1)
        familyTreeButton->setVisible (false);
    else
    {
        // On means that this row is not the one whose tree is shown, so the next click opens its
        // tree; off means that the click closes it. With the tree of "b" shown, row "a" is on and
        // row "b" is off.
        familyTreeButton->setToggleState (preset->hash != familyTreeHash);
        familyTreeButton->setHelpText (familyTreeHelpText (parentName, parentAuthor, childCount));
        familyTreeButton->setVisible (true);
    }

    nameEditor->setText (preset->name, true);
    // No notification: comboBoxChanged would take the displayed tag for a user's choice, write it
    // back and raise tagChanged.
    tagMenu->setSelectedId (preset->userTag + 1, juce::dontSendNotification);
    rating->setRatings (preset->userRating, preset->communityRating);

    const bool local = preset->isLocal();
    nameEditor->setVisible (local);
    privateSwitch->setVisible (local);
    if (local)
        privateSwitch->setToggleState (preset->isPrivate);
    deleteButton->setVisible (local);

    setVisible (true);
    repaint();
}

void PresetLine::setSelectedHash (const juce::String& hash)
{
    if (hash == selectedHash)
        return;
    selectedHash = hash;
    repaint();
}

void PresetLine::setFamilyTreeHash (const juce::String& hash)
{
    if (hash == familyTreeHash)
        return;
    familyTreeHash = hash;
    // An empty row has no hash to compare; its button is set again when it gets a record.
    if (preset != nullptr)
        familyTreeButton->setToggleState (preset->hash != familyTreeHash);
    repaint();
}

void PresetLine::setUserRating (int stars)
{
    if (preset == nullptr)
        return;
    preset->userRating = stars;
    if (listener != nullptr)
        listener->setPresetRating (preset->hash, stars);
    ratingChanged = true;
}

void PresetLine::setPrivate (bool isPrivate)
{
    if (preset == nullptr)
        return;
    preset->isPrivate = isPrivate;
    if (listener != nullptr)
        listener->setPresetPublic (preset->hash, isPrivate);
    privateChanged = true;
}

void PresetLine::deletePreset()
{
    // A copy: the record is replaced when the page is read again while the question is open.
    if (preset != nullptr && listener != nullptr)
        listener->deletePreset (juce::String (preset->hash));
}

// The user's own tag wins over the community's. With userTag 0 and communityTag 3 the label shows
// tag 3 in the disabled colour; once userTag is 5 it shows tag 5 in the normal colour.
void PresetLine::updateTagLabel()
{
    if (preset == nullptr)
        return;
    const bool userChose = preset->userTag != 0;
    tagLabel->setText (tagDisplayName (userChose ? preset->userTag : preset->communityTag), juce::dontSendNotification);
    tagLabel->setColour (juce::Label::textColourId, userChose ? textColour : disabledTextColour);
}

// Asks the desktop for the topmost component there, so something lying over the row counts as
// outside, as does a place with no component, where the search returns null.
bool PresetLine::pointerInside (juce::Point<float> screenPosition) const
{
    auto* under = juce::Desktop::getInstance().findComponentAt (screenPosition.roundToInt());
    return under == this || isParentOf (under);
}

void PresetLine::mouseEnter (const juce::MouseEvent& event)
{
    // The tag menu and the rating forward their enter events here too; without this test a move
    // onto them would show the details again.
    if (hovered)
        return;
    Control::mouseEnter (event);
    hovered = true;
    repaint();
    if (preset != nullptr)
    {
        if (listener != nullptr)
            listener->showPresetDetails (preset);
        tagMenu->setVisible (true);
        tagLabel->setVisible (false);
    }
}

void PresetLine::mouseExit (const juce::MouseEvent& event)
{
    // Moving between the row and its children keeps it hovered.
    if (! hovered || pointerInside (event.getScreenPosition().toFloat()))
        return;
    Control::mouseExit (event);
    hovered = false;
    repaint();
    // Several edits in one visit cost a single refresh. A rename is flagged when the field loses
    // focus; if the pointer has left by then, its refresh waits for the next exit.
    if (hasChanges())
    {
        ratingChanged = tagChanged = privateChanged = nameChanged = false;
        if (listener != nullptr)
            listener->refreshPresetList (false);
    }
    tagMenu->setVisible (false);
    tagLabel->setVisible (true);
    if (listener != nullptr)
        listener->showPresetDetails (nullptr);
}

void PresetLine::mouseDoubleClick (const juce::MouseEvent&)
{
    if (preset != nullptr && listener != nullptr)
        listener->loadPreset (preset->hash, preset->name);
}

void PresetLine::mouseUp (const juce::MouseEvent& event)
{
    if (! moderatorMode || preset == nullptr)
        return;
    // The modifiers of a release still name the button that was let go, which is why the "down"
    // tests work here.
    if (event.mods.isRightButtonDown() || (event.mods.isLeftButtonDown() && event.mods.isCtrlDown()))
        showModeratorMenu();
}

void PresetLine::showModeratorMenu()
{
    // The menu acts on the preset it names: the row may show another one by the time an item
    // is chosen (the page is read again while the menu is open).
    const Preset shown (*preset);
    const auto header = shown.name + " by " + shown.author;
    juce::PopupMenu menu;
    menu.setLookAndFeel (layout);
    menu.addSectionHeader (header);
    menu.addItem (1, shown.verified ? "Remove Verification" : "Add Verification");
    menu.addItem (2, "Delete Preset");
    menu.addItem (3, "Set Preset Name");
    menu.addItem (4, "Set Author");

    // The row can be deleted while the menu is open, so the callback holds a guarded pointer and
    // its own copies of the record and header.
    juce::Component::SafePointer<PresetLine> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self, shown, header] (int item)
    {
        if (self == nullptr || self->listener == nullptr)
            return;
        auto* l = self->listener;
        const auto& hash = shown.hash;
        if (item == 1)
            l->setPresetVerified (hash, ! shown.verified);
        else if (item == 2)
            l->deletePreset (hash);
        else if (item == 3 || item == 4)
        {
            const bool name = item == 3;
            const auto current = name ? shown.name : shown.author;
            const auto result = self->editor->showTextDialog (
                header, name ? "Set a new name for this preset:" : "Set a new author for this preset:", {}, current,
                nameMaxLength, allowedNameCharacters);
            // The text dialog returns only when it is answered, and the row may be gone by then,
            // hence the second test. An empty or unchanged text sends nothing.
            if (self == nullptr || result.isEmpty() || result == current)
                return;
            if (name)
                l->renamePreset (hash, result);
            else
                l->changePresetAuthor (hash, result);
        }
    });
}

void PresetLine::paint (juce::Graphics& g)
{
    if (preset == nullptr)
        return;
    const auto highlight = accentColour.withAlpha (0.2f);
    if (preset->hash == selectedHash)
        g.fillAll (hovered ? highlight.brighter (0.2f) : highlight);
    else if (hovered)
        g.fillAll (juce::Colour (0x99505050));

    // While a tree is shown, rows other than its own preset get a marker. Tree "p" gives the child
    // marker to a row whose parentHash is "p" and the ancestor marker to the rest, with no further
    // test of kinship.
    if (familyTreeHash.isNotEmpty() && familyTreeHash != preset->hash)
        g.drawImageAt (familyTreeHash == preset->parentHash ? childMarker : ancestorMarker, 290, 4);

    if (! nameEditor->isVisible())
    {
        const Font font (1, 0);
        g.setFont (font);
        g.setColour (hovered ? highlightTextColour : textColour);
        const int measured = juce::roundToInt (std::ceil (font.get().getStringWidthFloat (preset->name)));
        // Name and author share 260 pixels from x 33. A name 100 wide gets 105, so the author
        // starts at 138 with 155 left; one 300 wide is held to 163, so the author starts at 196
        // with 97 left.
        const int w = juce::jmin (measured + 5, nameWidthLimit);
        drawFitted (g, preset->name, 33, w);
        drawFitted (g, " by " + preset->author, 33 + w, 260 - w);
    }

    if (preset->verified)
        g.drawImageAt (verifiedBadge, 594, 4);
}

void PresetLine::handleEvent (const Event& event)
{
    if (event.type == stringEventType && event.id == eventids::presetLoaded)
        setSelectedHash (static_cast<const StringEvent&> (event).text);
}

void PresetLine::comboBoxChanged (juce::ComboBox* box)
{
    if (box != tagMenu || preset == nullptr)
        return;
    // With nothing selected the id is 0; the clamp turns the resulting -1 into tag 0 and keeps ids
    // beyond the last tag in range.
    preset->userTag = juce::jlimit (0, numTags - 1, tagMenu->getSelectedId() - 1);
    if (listener != nullptr)
        listener->setPresetTag (preset->hash, preset->userTag);
    tagChanged = true;
    updateTagLabel();
}

void PresetLine::buttonClicked (juce::Button* button)
{
    if (preset == nullptr || listener == nullptr)
        return;
    // The event carries the inner juce::Button, not the ButtonControl around it. The toggle state
    // is the one after the click: off sends this preset's hash to open its tree, on sends an empty
    // hash to close it.
    if (button == &familyTreeButton->getButton())
        listener->showFamilyTree (familyTreeButton->getToggleState() ? juce::String() : preset->hash);
    else if (button == &privateSwitch->getButton())
        setPrivate (privateSwitch->getToggleState());
    else if (button == &deleteButton->getButton())
        deletePreset();
}

void PresetLine::textEditorFocusLost (juce::TextEditor& field)
{
    if (&field != nameEditor || preset == nullptr)
        return;
    const auto newName = nameEditor->getText();
    // The edit counts once the field loses focus, not at each key. This test keeps a field that
    // was entered but not changed from sending a rename.
    if (newName == preset->name)
        return;
    preset->name = newName;
    if (listener != nullptr)
        listener->renameLocalPreset (preset->hash, newName);
    nameChanged = true;
}
} // namespace vn
