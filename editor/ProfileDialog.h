#pragma once

#include "controls/Control.h"

namespace vn
{
class AudioEditorBase;
class Button;
class ModalTextEditor;
class ProfileImage;

// The characters the profile's teaser and link fields take.
extern const char* const allowedTeaserCharacters;
extern const char* const allowedLinkCharacters;

/*  "Edit Your Public Profile": a box of 600 x 384 centred over the dimmed window, with the
    teaser, the picture (added from a file, cropped and scaled to 80 x 80 and stored by its hash,
    or deleted) and the four link IDs. OK posts each changed field as its string event (133 to
    138) and hides the dialog; Cancel only hides it.
*/
class ProfileDialog : public Control
{
public:
    static constexpr int boxWidth = 600;
    static constexpr int boxHeight = 384;

    ProfileDialog (AudioEditorBase* editor, int windowWidth, int windowHeight);
    ~ProfileDialog() override;

    // The profile as stored; the window calls it, then shows the dialog.
    void fill (const juce::String& teaser, const juce::String& imageHash, const juce::String& website,
               const juce::String& soundcloud, const juce::String& facebook, const juce::String& twitter);

    // Steps of Add Image after the file was chosen: load, crop and scale, store, show. A file
    // that is no image changes nothing; when the store file cannot be written the previous
    // picture stays and a status text says so. True when the picture was taken.
    bool addImageFromFile (const juce::File& file);

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    ModalTextEditor& getTeaserEditor() const noexcept { return *teaserEditor; }
    ModalTextEditor& getLinkEditor (int link) const;
    ProfileImage& getProfileImage() const noexcept { return *profileImage; }
    Button& getAddImageButton() const noexcept { return *addImageButton; }
    Button& getDeleteImageButton() const noexcept { return *deleteImageButton; }
    Button& getOkButton() const noexcept { return *okButton; }
    Button& getCancelButton() const noexcept { return *cancelButton; }

private:
    ModalTextEditor* addLinkField (const juce::String& caption, const juce::String& hint, int y);
    ModalTextEditor* makeField (int maxLength, const char* allowed);
    void chooseImage();
    void commit();

    int boxX, boxY;
    ModalTextEditor* teaserEditor = nullptr;
    ProfileImage* profileImage = nullptr;
    ModalTextEditor* websiteEditor = nullptr;
    ModalTextEditor* soundcloudEditor = nullptr;
    ModalTextEditor* facebookEditor = nullptr;
    ModalTextEditor* twitterEditor = nullptr;
    Button* addImageButton = nullptr;
    Button* deleteImageButton = nullptr;
    Button* okButton = nullptr;
    Button* cancelButton = nullptr;
    juce::String initialTeaser, initialImageHash, initialWebsite, initialSoundcloud, initialFacebook, initialTwitter;
    // The open file box of Add Image, else null.
    juce::Component* chooserBox = nullptr;
};
} // namespace vn
