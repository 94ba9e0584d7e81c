/*
 * Lays a dimmed sheet with a centred box over the window, where the user edits a teaser text, four
 * link fields and a picture. fill sets both the fields and a copy of their starting values; commit
 * compares the two and posts one string event for each value that differs. OK commits and hides
 * the dialog, while Cancel only hides it. A chosen picture takes a side path: it is cut square and
 * stored at once, and from then on only its hash is handled like the other values.
 */
#include "editor/ProfileDialog.h"

#include "controls/AudioEditorBase.h"
#include "controls/BuiltInImage.h"
#include "controls/Button.h"
#include "controls/Font.h"
#include "controls/Label.h"
#include "controls/ModalTextEditor.h"
#include "controls/Palette.h"
#include "core/EventIds.h"
#include "editor/ProfileImage.h"
#include "editor/ProfileLinks.h"
#include "editor/ProfilePicture.h"
#include "presets/StoreWriter.h"

namespace vn
{
const char* const allowedTeaserCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789()-_\n\r,;.:/!'\"";
// Has no colon and no line breaks, unlike the teaser's set: a link field takes only the part after
// the base address, so a full address with its "://" cannot be typed.
const char* const allowedLinkCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789-_./";

namespace
{
constexpr int teaserMaxLength = 160;
constexpr int linkMaxLength = 40;

juce::String hintFor (int link)
{
    return "Enter the part after \"" + profileLinkBase (link) + "\", or leave empty.";
}
} // namespace

// The component covers the whole window and the box is only painted in its middle, so children are
// placed at boxX and boxY plus their offset. A window 200 pixels wider than the box gives boxX
// 100.
ProfileDialog::ProfileDialog (AudioEditorBase* editor, int windowWidth, int windowHeight)
    : Control (editor, {}), boxX ((windowWidth - boxWidth) / 2), boxY ((windowHeight - boxHeight) / 2)
{
    setBounds (0, 0, windowWidth, windowHeight);
    setOpaque (false);

    auto addLabel = [this] (int sizeType, const juce::String& text, juce::Rectangle<int> place, juce::Colour colour,
                            juce::Justification justification)
    {
        auto* label = new Label (sizeType, text);
        label->setBounds (place.translated (boxX, boxY));
        label->setColour (juce::Label::textColourId, colour);
        label->setJustificationType (justification);
        addAndMakeVisible (label);
    };
    addLabel (3, "Edit Your Public Profile", { 12, 10, 360, 20 }, textColour, juce::Justification::bottomLeft);
    addLabel (2, "Your Teaser Text:", { 15, 60, 160, 16 }, juce::Colours::black, juce::Justification::bottomRight);

    teaserEditor = makeField (teaserMaxLength, allowedTeaserCharacters);
    teaserEditor->setMultiLine (true, true);
    // Return must add a line here, so leaving the teaser field takes another way than the return
    // key.
    teaserEditor->setReturnKeyStartsNewLine (true);
    teaserEditor->setBounds (boxX + 180, boxY + 60, 300, 70);

    profileImage = new ProfileImage (editor);
    profileImage->setTopLeftPosition (boxX + 500, boxY + 60);
    addAndMakeVisible (profileImage);

    websiteEditor = addLinkField ("Your Website Address:", hintFor (0), 146);
    soundcloudEditor = addLinkField ("Your Soundcloud ID:", hintFor (1), 192);
    facebookEditor = addLinkField ("Your Facebook ID:", hintFor (2), 238);
    twitterEditor = addLinkField ("Your Twitter ID:", hintFor (3), 284);

    addLabel (2,
              "Your profile will be visible to others as soon as you press the Sync button. Your profile text, your "
              "profile image and the content that you link to should not be offensive.",
              { 20, 324, 390, 50 }, textColour, juce::Justification::bottomLeft);

    auto addButton = [this] (const char* resourceName, int x, int y)
    {
        // The smart pointer gives up the button because deleteAllChildren in the destructor frees
        // it. Presses reach mouseDown through the listener added below.
        auto* button = makeBuiltInButton (resourceName, 2, false).release();
        button->setTopLeftPosition (boxX + x, boxY + y);
        button->addMouseListener (this, false);
        addAndMakeVisible (button);
        return button;
    };
    addImageButton = addButton ("button-add-image.png", 503, 145);
    deleteImageButton = addButton ("button-delete-image.png", 503, 165);
    okButton = addButton ("dialog-ok.png", boxWidth - 180, boxHeight - 34);
    cancelButton = addButton ("dialog-cancel.png", boxWidth - 90, boxHeight - 34);
}

ProfileDialog::~ProfileDialog()
{
    // The window closed while the file box was open: the box's loop ends with it.
    if (chooserBox != nullptr)
        chooserBox->exitModalState (0);
    deleteAllChildren();
}

ModalTextEditor* ProfileDialog::makeField (int maxLength, const char* allowed)
{
    auto* field = new ModalTextEditor (this, true);
    field->setFont (Font (2, 0));
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xfffafafa));
    field->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    field->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    field->setColour (juce::TextEditor::highlightColourId, accentColour);
    field->setColour (juce::CaretComponent::caretColourId, accentColour);
    field->setInputRestrictions (maxLength, allowed);
    addAndMakeVisible (field);
    return field;
}

// One link row is 34 pixels high: with y 146 the caption and field start at 146 and the hint at
// 164, ending at 180. The callers step y by 46, so the last hint ends at 318, above the notice at
// 324.
ModalTextEditor* ProfileDialog::addLinkField (const juce::String& caption, const juce::String& hint, int y)
{
    auto* captionLabel = new Label (2, caption);
    captionLabel->setBounds (boxX + 15, boxY + y, 160, 16);
    captionLabel->setJustificationType (juce::Justification::bottomRight);
    captionLabel->setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (captionLabel);

    auto* field = makeField (linkMaxLength, allowedLinkCharacters);
    field->setBounds (boxX + 180, boxY + y, 200, 18);

    auto* hintLabel = new Label (1, hint);
    hintLabel->setBounds (boxX + 180, boxY + y + 18, 300, 16);
    hintLabel->setJustificationType (juce::Justification::bottomLeft);
    hintLabel->setColour (juce::Label::textColourId, textColour);
    addAndMakeVisible (hintLabel);
    return field;
}

// The order is that of hintFor's link numbers. An index out of range is clamped, so 7 gives the
// Twitter field.
ModalTextEditor& ProfileDialog::getLinkEditor (int link) const
{
    ModalTextEditor* const fields[] = { websiteEditor, soundcloudEditor, facebookEditor, twitterEditor };
    return *fields[juce::jlimit (0, 3, link)];
}

// The saved values are the baseline for commit, which does not renew them, so call this each time
// before the dialog is shown. It also overwrites edits left in the fields by a cancel.
void ProfileDialog::fill (const juce::String& teaser, const juce::String& imageHash, const juce::String& website,
                          const juce::String& soundcloud, const juce::String& facebook, const juce::String& twitter)
{
    initialTeaser = teaser;
    initialImageHash = imageHash;
    initialWebsite = website;
    initialSoundcloud = soundcloud;
    initialFacebook = facebook;
    initialTwitter = twitter;
    teaserEditor->setText (teaser, false);
    websiteEditor->setText (website, false);
    soundcloudEditor->setText (soundcloud, false);
    facebookEditor->setText (facebook, false);
    twitterEditor->setText (twitter, false);
    profileImage->setImageHash (imageHash);
}

// Returns true only when the new picture is stored and shown. A file that cannot be read, decoded
// or stored leaves the former hash in place, so commit sees no change from it.
bool ProfileDialog::addImageFromFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto square = squareProfilePicture (ProfileImage::loadPicture (bytes));
    if (! square.isValid())
        return false;
    const auto hash = storeProfilePicture (StoreWriter(), square);
    if (hash.isEmpty())
    {
        // Posting a hash without its file would upload an empty picture.
        postStringEvent (eventids::statusText, "Unable to store the profile image.");
        return false;
    }
    profileImage->setImageHash (hash);
    return true;
}

void ProfileDialog::chooseImage()
{
    // JUCE's own file box, held here so that the window's teardown can end its loop.
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        juce::File::getSpecialLocation (juce::File::userHomeDirectory), nullptr, nullptr);
    juce::FileChooserDialogBox box ("Please choose a profile image (it will be scaled or cropped to 80x80)", {}, browser,
                                    false, browser.findColour (juce::AlertWindow::backgroundColourId));
    // show() runs a modal loop in which the window may delete this dialog. The destructor then
    // ends the loop, show() returns false and the pointer is null, so no member may be touched
    // before that test. The box itself lives on this stack, which is why chooserBox is reset
    // afterwards.
    const SafePointer<ProfileDialog> alive (this);
    chooserBox = &box;
    const bool chosen = box.show();
    if (alive == nullptr)
        return;
    chooserBox = nullptr;
    if (chosen && browser.getNumSelectedFiles() > 0)
        addImageFromFile (browser.getSelectedFile (0));
}

void ProfileDialog::commit()
{
    // Both arrays must keep the order of the profile field events, since the index is added to the
    // event id: a change of the website alone posts profileFieldChanged + 2. The qualified calls
    // read the text through juce::TextEditor itself, whatever ModalTextEditor defines under that
    // name.
    const juce::String current[] = { teaserEditor->juce::TextEditor::getText(), profileImage->getImageHash(),
                                     websiteEditor->juce::TextEditor::getText(), soundcloudEditor->juce::TextEditor::getText(),
                                     facebookEditor->juce::TextEditor::getText(), twitterEditor->juce::TextEditor::getText() };
    const juce::String* initial[] = { &initialTeaser, &initialImageHash, &initialWebsite,
                                      &initialSoundcloud, &initialFacebook, &initialTwitter };
    // A value that was emptied differs from its baseline too and is posted as an empty string,
    // which is how a deleted picture or link is reported.
    for (int field = 0; field < eventids::numProfileFields; ++field)
        if (current[field] != *initial[field])
            postStringEvent (eventids::profileFieldChanged + field, current[field]);
}

void ProfileDialog::mouseDown (const juce::MouseEvent& event)
{
    auto* target = event.originalComponent;
    // chooseImage may return after this dialog has been deleted, so nothing that uses a member may
    // follow it on this path.
    if (target == addImageButton)
        chooseImage();
    else if (target == deleteImageButton)
        profileImage->setImageHash ({});
    else if (target == okButton)
    {
        commit();
        setVisible (false);
    }
    else if (target == cancelButton)
        setVisible (false);
}

void ProfileDialog::paint (juce::Graphics& g)
{
    // Translucent black over the whole window leaves the page visible but dim. The order matters:
    // the box covers the dimming, the title strip covers the top 39 pixels of the box, and the
    // outline comes last.
    g.fillAll (juce::Colour (0xb2000000));
    const juce::Rectangle<float> box ((float) boxX, (float) boxY, (float) boxWidth, (float) boxHeight);
    g.setColour (juce::Colour (0xe66e6e6e));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (juce::Colour (0xe6000000));
    g.fillRoundedRectangle (box.withHeight (39.0f), 8.0f);
    g.setColour (brightTextColour);
    g.drawRoundedRectangle (box, 8.0f, 1.0f);
}
} // namespace vn
